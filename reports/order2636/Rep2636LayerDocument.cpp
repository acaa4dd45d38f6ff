/*
 * Adapts Rep2636Document to the program's document layer, TMSwOpenOffice: every call goes to one
 * layer object whose UseWord and UseWriter flags are set from the mode when it is made. During
 * FillTable the object hooks itself into the layer as its progress receiver, so the layer's
 * table-filling steps reach the caller's callback. RequestStop only sets the layer's StopFilling
 * flag.
 */
#include "reports/order2636/Rep2636LayerDocument.h"

#include "reports/documents/MSwOpenOffice.h"

namespace orv::order2636 {

namespace {

// FillTableProgress is inherited privately: the layer reaches it through ProgressWnd, while users
// of Rep2636Document never see the hook.
class LayerDocument : public Rep2636Document, private orv::documents::FillTableProgress {
public:
    explicit LayerDocument(DocumentMode mode) {
        m_layer.UseWord = mode == DocumentMode::Word;
        m_layer.UseWriter = mode == DocumentMode::Writer;
    }
    void NewDocument(const QString& templatePath, bool hidden) override {
        m_layer.NewDocument(templatePath, hidden);
    }
    bool AttachDocument() override { return m_layer.AttachDocument(); }
    bool SetBookmark(const QString& name, const QString& value) override {
        return m_layer.SetBookmark(name, value);
    }
    void FillTable(int patternTable, const QStringList& lines,
                   const std::function<void(int)>& progressStep) override {
        m_step = progressStep;
        m_layer.ProgressWnd = this;
        // The guard unhooks ProgressWnd and m_step on every way out of FillTable, a thrown
        // exception included, so the layer keeps no pointer to a callback that has gone.
        struct Reset {
            LayerDocument& d;
            ~Reset() {
                d.m_layer.ProgressWnd = nullptr;
                d.m_step = nullptr;
            }
        } reset{*this};
        m_layer.FillTable(patternTable, lines);
    }
    void SetVisible(bool visible) override { m_layer.SetVisible(visible); }
    bool CanShow() override { return m_layer.CanShowWindows(); }
    void SaveAs(const QString& path) override { m_layer.SaveAs(path); }
    void Release() override { m_layer.Release(); }
    void Discard() override { m_layer.Discard(); }
    void RequestStop() override { m_layer.StopFilling = true; }

private:
    // Gets the layer's progress units; with no callback, as outside FillTable, they are dropped.
    void fillTableStep(int units) override {
        if (m_step) m_step(units);
    }
    orv::documents::TMSwOpenOffice m_layer;
    std::function<void(int)> m_step;
};

} // namespace

std::unique_ptr<Rep2636Document> makeLayerDocument(DocumentMode mode) {
    return std::make_unique<LayerDocument>(mode);
}

} // namespace orv::order2636
