#include "shell/search/TfSearch.h"

#include "ui_TfSearch.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/dm/TDM.h"
#include "app/print/TfPrint.h"
#include "platform/data/GridColumns.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/settings/SettingsIni.h"
#include "shell/search/SearchPeriod.h"
#include "shell/search/TfmDeclChos.h"

#include <QHash>
#include <QHeaderView>
#include <QShowEvent>
#include <QTimer>

namespace orv::search {

using orv::data::Dataset;
using orv::data::Field;
using orv::data::Query;

namespace {

const QString kCardsWithoutGTD = QStringLiteral(
    "SELECT U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ, U.UCHCARD_OUT, U.UCHCARD_DATE "
    "FROM UCHCARD U, DOGOVOR D, ORGANIZ O "
    "WHERE NOT EXISTS(SELECT ID_GTD FROM GTD G WHERE G.ID_UCHCARD=U.ID_UCHCARD) AND "
    "D.ID_ORGANIZ=O.ID_ORGANIZ "
    "AND D.ID_DOG=U.ID_DOG");

const QString kNamesOfPeriod =
    QStringLiteral("SELECT DECL_FIO FROM GTD WHERE GTD_DATE BETWEEN :BegDate AND :EndDate ORDER BY DECL_FIO");

// The row's value as text; nothing for a missing column or a null value.
QVariant textOf(const Dataset* ds, const QString& field) {
    if (!ds->findField(field)) return QVariant();
    const QVariant v = ds->currentRecord().value(field);
    if (v.isNull()) return QVariant();
    return QVariant(v.toString());
}

void setLabel(Dataset& ds, const QString& field, const QString& label) {
    if (Field* f = ds.findField(field)) f->setDisplayLabel(label);
}

void hideField(Dataset& ds, const QString& field) {
    if (Field* f = ds.findField(field)) f->setVisible(false);
}

orv::print::PrintOptions printOptions(const orv::SettingsIni& s, bool cardCodes) {
    orv::print::PrintOptions o;
    o.printer.usePrinterSetup = s.readBool(orv::cfg::PrinterSetup::UsePrinterSetup);
    o.printer.left = s.readInteger(orv::cfg::PrinterSetup::MarginLeft);
    o.printer.right = s.readInteger(orv::cfg::PrinterSetup::MarginRight);
    o.printer.top = s.readInteger(orv::cfg::PrinterSetup::MarginTop);
    o.printer.bottom = s.readInteger(orv::cfg::PrinterSetup::MarginBottom);
    o.exportDbfFolder = s.readString(orv::cfg::Reports::ExportDBF);
    o.cardCodes = cardCodes;
    return o;
}

} // namespace

TfSearch::TfSearch(orv::dm::TDM& dm, orv::SettingsIni& settings, QWidget* owner)
    : TfmCore(owner), m_dm(dm), m_settings(settings), m_ui(std::make_unique<Ui::TfSearch>()) {
    m_ui->setupUi(this);
    // The statement is cut once: the caller has put the search into QQ by now.
    m_parts = StatementParts::split(dm.QQ->sql());

    const SearchPeriod period = SearchPeriod::read(settings);
    m_ui->dtStart->setDate(period.start);
    m_ui->dtEnd->setDate(period.end);
    QFont bold = m_ui->lCount->font();
    bold.setBold(true);
    m_ui->lCount->setFont(bold);

    setDataset(dm.QQ);

    QTableView* grid = m_ui->RxDBGrid1;
    connect(grid, &QTableView::doubleClicked, this, orv::app::guarded(grid, [this](const QModelIndex& index) {
                if (index.isValid()) RxDBGrid1DblClick();
            }));
    connect(grid, &QTableView::clicked, this,
            [grid](const QModelIndex& index) { grid->setToolTip(index.data(Qt::DisplayRole).toString()); });
    connect(m_ui->prnButton, &QPushButton::clicked, this,
            orv::app::guarded(m_ui->prnButton, [this] { prnButtonClick(); }));
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, [this] { reject(); });
    connectPanels();
}

TfSearch::~TfSearch() = default;

void TfSearch::connectPanels() {
    // Cards without declarations: every change lists them again, once the dates read as dates.
    auto refresh = [this] {
        if (m_ui->GroupBox1->isHidden()) return;
        // An empty bound is no bound; only a text that is no date stops the list.
        if (!checkDates({{m_ui->dtStart, QStringLiteral("Фильтр по дате: с"), false},
                         {m_ui->dtEnd, QStringLiteral("Фильтр по дате: по"), false}}))
            return;
        RefreshCardsWithoutGTD();
    };
    connect(m_ui->sbAll, &QToolButton::clicked, this, orv::app::guarded(m_ui->sbAll, refresh));
    connect(m_ui->sbNotOut, &QToolButton::clicked, this, orv::app::guarded(m_ui->sbNotOut, refresh));
    connect(m_ui->sbDateFilter, &QToolButton::toggled, this,
            orv::app::guarded(m_ui->sbDateFilter, [this, refresh](bool on) {
                m_ui->dtStart->setEnabled(on);
                m_ui->dtEnd->setEnabled(on);
                refresh();
            }));
    for (orv::data::NullableDateEdit* e : {m_ui->dtStart, m_ui->dtEnd}) {
        connect(e, &orv::data::NullableDateEdit::nullableDateChanged, this, orv::app::guarded(e, refresh));
        // A text that is no date changes nothing; the clerk hears of it once the field is left
        // (not inside the focus change itself).
        connect(e, &QLineEdit::editingFinished, this, [this, e, refresh] {
            QTimer::singleShot(0, this, orv::app::guarded(e, [e, refresh] {
                                   if (e->hasInvalidText()) refresh();
                               }));
        });
    }

    // The declaration filter.
    auto namesAndRebuild = [this] {
        if (!checkDates({{m_ui->DateEdit1, QStringLiteral("Фильтр по дате оформл. ГТД: с"), false},
                         {m_ui->DateEdit2, QStringLiteral("Фильтр по дате оформл. ГТД: по"), false}}))
            return;
        fillNames();
        RebuildResult();
    };
    connect(m_ui->cbDecl, &QCheckBox::toggled, this,
            orv::app::guarded(m_ui->cbDecl, [this, namesAndRebuild](bool on) {
                m_ui->cbFio->setVisible(on);
                namesAndRebuild();
            }));
    for (orv::data::NullableDateEdit* e : {m_ui->DateEdit1, m_ui->DateEdit2}) {
        connect(e, &orv::data::NullableDateEdit::nullableDateChanged, this,
                orv::app::guarded(e, namesAndRebuild));
        connect(e, &QLineEdit::editingFinished, this, [this, e, namesAndRebuild] {
            QTimer::singleShot(0, this, orv::app::guarded(e, [e, namesAndRebuild] {
                                   if (e->hasInvalidText()) namesAndRebuild();
                               }));
        });
    }
    connect(m_ui->cbFio, &QComboBox::activated, this,
            orv::app::guarded(m_ui->cbFio, [this] { RebuildResult(); }));
    connect(m_ui->cbDeclList, &QCheckBox::toggled, this, orv::app::guarded(m_ui->cbDeclList, [this](bool on) {
                m_ui->cbDecl->setEnabled(!on);
                m_ui->cbFio->setEnabled(!on);
                m_ui->bDeclList->setVisible(on);
                if (on)
                    ShowDeclarantList();
                else
                    RebuildResult();
            }));
    connect(m_ui->bDeclList, &QPushButton::clicked, this,
            orv::app::guarded(m_ui->bDeclList, [this] { ShowDeclarantList(); }));
}

void TfSearch::setDataset(Dataset* dataset) {
    if (m_model && dataset == m_dataset) {
        // The same rows: their columns as the fields now show them.
        m_model->setColumns(QStringList());
        return;
    }
    m_dataset = dataset;
    auto* old = m_model;
    if (!dataset) {
        m_model = nullptr;
        m_ui->RxDBGrid1->setModel(nullptr);
        delete old;
        return;
    }
    m_model = new orv::data::TableModel(dataset, this);
    m_model->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(m_ui->RxDBGrid1),
                                             std::current_exception());
    });
    // Until a layout is stored, columns fit their rows, their displayed form and their titles.
    connect(m_model, &QAbstractItemModel::modelReset, m_ui->RxDBGrid1, [g = m_ui->RxDBGrid1] {
        if (g->model() && g->model()->columnCount() > 0 && !g->property("orvStoredLayout").toBool())
            orv::data::fitColumns(g);
    });
    m_model->attachView(m_ui->RxDBGrid1);
    if (m_model->columnCount() > 0 && !m_ui->RxDBGrid1->property("orvStoredLayout").toBool())
        orv::data::fitColumns(m_ui->RxDBGrid1);
    orv::app::keepGridLayout(m_ui->RxDBGrid1);
    delete old;
}

void TfSearch::showEvent(QShowEvent* event) {
    if (!event->spontaneous() && AppKey.isEmpty()) AppKey = QStringLiteral("Ливорт");
    TfmCore::showEvent(event);
    if (!event->spontaneous()) {
        if (m_ui->pFilter->isHidden()) m_ui->pFilter->setFixedHeight(0);
        updateCount();
    }
}

void TfSearch::done(int result) {
    TfmCore::done(result);
    SearchPeriod{periodStart(), periodEnd()}.write(m_settings);
}

void TfSearch::ResetColumns(Dataset& dataset) {
    for (Field* f : dataset.fields()) {
        if (f->kind() != orv::data::FieldKind::Data) continue;
        f->setVisible(true).setDisplayLabel(QString()).setDisplayFormat(QString());
    }
}

bool TfSearch::checkDates(std::initializer_list<orv::app::DateInput> inputs) {
    // The message box takes the focus from the editor, which reports its editing finished
    // again: one check at a time.
    if (m_checkingDates) return false;
    m_checkingDates = true;
    const bool ok = orv::app::checkDateInputs(inputs, this);
    m_checkingDates = false;
    return ok;
}

QDate TfSearch::periodStart() const {
    return m_ui->dtStart->date();
}
QDate TfSearch::periodEnd() const {
    return m_ui->dtEnd->date();
}

// ---------------------------------------------------------------- panels

void TfSearch::ShowCardsWithoutGTD() {
    m_ui->GroupBox1->setVisible(true);
}

void TfSearch::ShowDeclFilter(const QDate& start, const QDate& end) {
    for (QWidget* e : {m_ui->DateEdit1, m_ui->DateEdit2})
        e->blockSignals(true);
    m_ui->DateEdit1->setDate(start);
    m_ui->DateEdit2->setDate(end);
    for (QWidget* e : {m_ui->DateEdit1, m_ui->DateEdit2})
        e->blockSignals(false);
    // The declarant box takes typed names; made so here, with its panel, since an editable box
    // builds its editor and list at once and the other lists never show it.
    m_ui->cbFio->setEditable(true);
    m_ui->pFilter->setVisible(true);
    m_ui->Panel1->setFixedHeight(40);
    m_ui->lCount->setVisible(true);
    updateCount();
}

void TfSearch::updateCount() {
    if (m_ui->pFilter->isHidden()) return;
    const int n = m_dataset && m_dataset->isActive() ? m_dataset->recordCount() : 0;
    m_ui->lCount->setText(QStringLiteral("Количество: ") + QString::number(n));
}

void TfSearch::RefreshCardsWithoutGTD() {
    QString sql = kCardsWithoutGTD;
    orv::fb::Params params;
    if (m_ui->sbNotOut->isChecked()) sql += QStringLiteral(" AND U.UCHCARD_OUT IS NULL");
    if (m_ui->sbDateFilter->isChecked()) {
        // A bound left empty is no bound.
        sql += QStringLiteral(" AND U.UCHCARD_DATE BETWEEN :DATEST AND :DATEEND");
        params << orv::fb::Param{QStringLiteral("DATEST"), lowerBound(periodStart())}
               << orv::fb::Param{QStringLiteral("DATEEND"), upperBound(periodEnd())};
    }
    Query& q = m_dm.OpenSQL(sql, params);
    ResetColumns(q);
    setLabel(q, QStringLiteral("ID_UCHCARD"), QStringLiteral("№ УК"));
    setLabel(q, QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Организация"));
    setLabel(q, QStringLiteral("UCHCARD_OUT"), QStringLiteral("Дата выпуска"));
    setLabel(q, QStringLiteral("UCHCARD_DATE"), QStringLiteral("Дата УК"));
    hideField(q, QStringLiteral("ID_DOG"));
    hideField(q, QStringLiteral("ID_ORGANIZ"));
    // The new labels and hidden columns reach the grid.
    if (m_dataset == &q) setDataset(&q);
}

QStringList TfSearch::NamesOfPeriod() const {
    const orv::fb::ResultSet rs = m_dm.dbORV().query(
        kNamesOfPeriod, {{QStringLiteral("BegDate"), lowerBound(m_ui->DateEdit1->date())},
                         {QStringLiteral("EndDate"), upperBound(m_ui->DateEdit2->date())}});
    QStringList names;
    for (int r = 0; r < rs.rowCount(); ++r) {
        if (rs.value(r, 0).isNull()) continue;
        const QString name = rs.value(r, 0).toString().toUpper();
        if (name.trimmed().isEmpty() || names.contains(name)) continue;
        names << name;
    }
    return names;
}

void TfSearch::fillNames() {
    m_ui->cbFio->clear();
    if (m_ui->cbDecl->isChecked()) m_ui->cbFio->addItems(NamesOfPeriod());
    // Filled, nothing chosen yet.
    m_ui->cbFio->setCurrentIndex(-1);
}

void TfSearch::ShowDeclarantList() {
    QStringList available;
    for (const QString& n : NamesOfPeriod())
        if (!m_chosen.contains(n)) available << n;
    std::optional<QStringList> chosen;
    if (chooseDeclarants) {
        chosen = chooseDeclarants(available, m_chosen);
    } else {
        TfmDeclChos chooser(nullptr);
        chooser.Available = available;
        chooser.Chosen = m_chosen;
        if (chooser.exec() == QDialog::Accepted) chosen = chooser.Chosen;
    }
    if (!chosen) return;
    m_chosen = *chosen;
    RebuildResult();
}

void TfSearch::RebuildResult() {
    auto* q = qobject_cast<Query*>(m_dataset);
    if (!q || m_rebuilding) return;
    m_rebuilding = true;
    struct Look {
        bool visible;
        QString label;
        QString format;
    };
    QHash<QString, Look> looks;
    for (Field* f : q->fields())
        looks.insert(f->name().toUpper(), {f->visible(), f->displayLabel(), f->displayFormat()});

    try {
        QString sql = m_parts.select + m_parts.from + m_parts.where;
        QList<QPair<QString, QVariant>> names;
        if (m_ui->cbDeclList->isChecked()) {
            if (!m_chosen.isEmpty()) {
                QStringList conditions;
                for (int i = 0; i < m_chosen.size(); ++i) {
                    const QString param = QStringLiteral("FIO") + QString::number(i);
                    conditions << QStringLiteral("(upper(DECL_FIO) = :") + param + QLatin1Char(')');
                    names.append({param, m_chosen.at(i)});
                }
                sql += QStringLiteral(" AND (") + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            }
        } else if (m_ui->cbDecl->isChecked() && !m_ui->cbFio->currentText().isEmpty()) {
            sql += QStringLiteral(" AND upper(DECL_FIO) = :FIO");
            names.append({QStringLiteral("FIO"), m_ui->cbFio->currentText()});
        }
        if (!m_parts.order.isEmpty() && !sql.isEmpty() && !sql.back().isSpace()) sql += QLatin1Char(' ');
        sql += m_parts.order;
        q->setSql(sql);
        for (const auto& [name, value] : names)
            q->setParam(name, value);
        q->setParam(QStringLiteral("BegSt"), lowerBound(m_ui->DateEdit1->date()));
        q->setParam(QStringLiteral("EndSt"), upperBound(m_ui->DateEdit2->date()));
        q->open();
    } catch (...) {
        m_rebuilding = false;
        throw;
    }
    for (Field* f : q->fields()) {
        const auto it = looks.constFind(f->name().toUpper());
        if (it == looks.constEnd()) continue;
        if (!it->visible)
            f->setVisible(false);
        else
            f->setDisplayLabel(it->label);
        f->setDisplayFormat(it->format);
    }
    setDataset(q);
    updateCount();
    m_rebuilding = false;
}

// ---------------------------------------------------------------- printing

void TfSearch::prnButtonClick() {
    if (printResults) {
        printResults(*this);
        return;
    }
    if (!m_dataset) return;
    m_dataset->disableControls();
    try {
        const bool cardCodes = qobject_cast<orv::data::MemoryDataset*>(m_dataset) != nullptr;
        orv::print::TfPrint::printGrid(m_ui->RxDBGrid1, QStringLiteral("Результаты поиска"), this,
                                       printOptions(m_settings, cardCodes));
    } catch (...) {
        m_dataset->enableControls();
        throw;
    }
    m_dataset->enableControls();
}

// ---------------------------------------------------------------- jumps

void TfSearch::RxDBGrid1DblClick() {
    if (m_jump != Jump::None) jump(m_jump);
}

void TfSearch::GoToDogovor() {
    jump(Jump::Dogovor);
}
void TfSearch::GoToUchCard() {
    jump(Jump::UchCard);
}
void TfSearch::GoToGTD() {
    jump(Jump::GTD);
}

void TfSearch::jump(Jump kind) {
    Dataset* ds = m_dataset;
    if (!ds || !ds->isActive() || ds->recNo() < 0) return;
    QVariant org, dog, card, gtd;
    if (kind == Jump::Dogovor) {
        org = textOf(ds, QStringLiteral("COLUMN2"));
        dog = textOf(ds, QStringLiteral("COLUMN3"));
    } else {
        org = textOf(ds, QStringLiteral("ID_ORGANIZ"));
        dog = textOf(ds, QStringLiteral("ID_DOG"));
        card = textOf(ds, QStringLiteral("ID_UCHCARD"));
        if (kind == Jump::GTD) gtd = textOf(ds, QStringLiteral("ID_GTD"));
        // The cards found by their codes carry the card number alone.
        if (!card.isNull() &&
            (!ds->findField(QStringLiteral("ID_ORGANIZ")) || !ds->findField(QStringLiteral("ID_DOG")))) {
            const orv::fb::ResultSet rs =
                m_dm.dbORV().query(QStringLiteral("SELECT D.ID_ORGANIZ, U.ID_DOG FROM UCHCARD U, DOGOVOR D "
                                                  "WHERE D.ID_DOG=U.ID_DOG AND U.ID_UCHCARD=:ID_UCHCARD"),
                                   {{QStringLiteral("ID_UCHCARD"), card.toString()}});
            if (!rs.isEmpty()) {
                org = rs.value(0, 0).isNull() ? QVariant() : QVariant(rs.value(0, 0).toString());
                dog = rs.value(0, 1).isNull() ? QVariant() : QVariant(rs.value(0, 1).toString());
            }
        }
    }
    m_dm.cascade().Jump(org, dog, card);
    if (kind == Jump::GTD && m_dm.qGetGTD->isActive()) m_dm.qGetGTD->locate(QStringLiteral("ID_GTD"), gtd);
    accept();
}

} // namespace orv::search
