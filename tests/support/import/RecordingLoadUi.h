#pragma once
// The user of a batch loader in tests: records the progress, the summaries and the protocols it
// is shown, and answers no to every replace question.

#include "import/framework/LoadInterfaces.h"
#include "platform/data/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace orv::test {

// One row of a load protocol.
struct ProtocolRow {
    int code;
    QString number;
    int goods;
    QString text;
};

class RecordingLoadUi : public orv::load::LoadProgress,
                        public orv::load::LoadQuestions,
                        public orv::load::ProtocolViewer {
public:
    QStringList informed;
    QList<QList<ProtocolRow>> protocols;
    int loaded = 0, errors = 0, total = -1; // total: -1 until a batch starts

    void SetCaption(const QString&) override {}
    void Start(int t) override { total = t; }
    void StepLoaded() override { ++loaded; }
    void StepError() override { ++errors; }
    void Stop() override {}
    int GetLoaded() const override { return loaded; }
    int GetTotal() const override { return total; }
    int GetErrors() const override { return errors; }
    qint64 GetElapsed() const override { return 0; }
    Answer askReplace(const QString&) override { return Answer::No; }
    void inform(const QString& m) override { informed << m; }
    void showProtocol(orv::data::Dataset& e) override {
        QList<ProtocolRow> rows;
        for (e.first(); !e.eof(); e.next())
            rows.append({int(e.fieldByName(QStringLiteral("ErrorClass")).asInteger()),
                         e.fieldByName(QStringLiteral("GTDNumber")).asString(),
                         int(e.fieldByName(QStringLiteral("TovarNumber")).asInteger()),
                         e.fieldByName(QStringLiteral("ErrorText")).asString()});
        protocols.append(rows);
    }
    // Code and goods number of the last protocol's rows for one declaration.
    QList<std::pair<int, int>> codes(const QString& number) const {
        QList<std::pair<int, int>> out;
        if (protocols.isEmpty()) return out;
        for (const auto& r : protocols.last())
            if (r.number == number) out.append({r.code, r.goods});
        return out;
    }
    // The text of the last protocol's row of one declaration with that code ("" when none).
    QString text(const QString& number, int code) const {
        if (protocols.isEmpty()) return {};
        for (const auto& r : protocols.last())
            if (r.number == number && r.code == code) return r.text;
        return {};
    }
};

} // namespace orv::test
