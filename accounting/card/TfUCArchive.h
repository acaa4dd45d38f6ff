#pragma once
// "Архив учетных карточек": moves accounting cards into the archive and out of it. The upper
// list shows the archived cards, the lower one the current cards (of a period, when the dates
// are set); rows chosen in a list change their flag ARCHIVED in one transaction.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QTableView;

namespace Ui {
class TfUCArchive;
}
namespace orv::data {
class Dataset;
class Query;
} // namespace orv::data
namespace orv::fb {
class Attachment;
}

namespace orv::card {

class TfUCArchive : public QDialog {
    Q_OBJECT
public:
    // `cards`: the main window's card list (qUchCard), reopened on its card after a change.
    // `message`: the plain message box of the results.
    TfUCArchive(orv::fb::Attachment& db, orv::data::Dataset* cards,
                std::function<void(const QString&)> message, QWidget* owner);
    ~TfUCArchive() override;

    // "В архив": the chosen cards of the lower list go into the archive; the window closes.
    void bOkClick();
    // "Из архива": the chosen cards of the upper list come out of it; the window closes.
    void bOkPackClick();
    // Either date box changed: the lower list shows the current cards of the period.
    void BegDateEdChange();
    // Quarter 0..3 of the current year into the date boxes, then the lower list again.
    void QuatersClick(int quarter);
    void setPeriodYear(int year) { m_year = year; }
    // The two "Все" buttons.
    void BitBtn1Click();
    void BitBtn3Click();

    orv::data::Query* qUCArchive() const { return m_qUCArchive; }
    orv::data::Query* qUCArchivePack() const { return m_qUCArchivePack; }
    // The numbers of the chosen rows of a list's grid, in the order they were chosen.
    QStringList chosenCards(QTableView* grid) const;

    Ui::TfUCArchive* ui() const { return m_ui.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    orv::data::Query* makeList(const QString& sql);
    void attachGrid(QTableView* grid, orv::data::Query* list);
    void move(QTableView* grid, bool archived, const QString& messageStart);

    std::unique_ptr<Ui::TfUCArchive> m_ui;
    orv::fb::Attachment& m_db;
    orv::data::Dataset* m_cards;
    std::function<void(const QString&)> m_message;
    orv::data::Query* m_qUCArchive = nullptr;
    orv::data::Query* m_qUCArchivePack = nullptr;
    int m_year = 0;
};

} // namespace orv::card
