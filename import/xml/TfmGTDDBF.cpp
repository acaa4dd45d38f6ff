/*
 * The customs-number editor works over two DbfDatasets: an editable header table and a read-only
 * goods table whose filter keeps only rows whose GUID equals CurrentGUID. Scrolling or changing
 * the header calls dsGTDDataChange, which sets CurrentGUID, refilters the goods and rewrites the
 * labels. Entering Edit on the header sets Modified. Posting the header row first runs
 * dsGTDUpdateData, which copies G071, G072 and G073 into that declaration's goods rows and into
 * the other DBF tables of the folder. The tables open on the first show, and done posts any
 * pending header edit before the dialog closes.
 */
#include "import/xml/TfmGTDDBF.h"

#include "app/AppException.h"
#include "import/xml/DbfDataset.h"
#include "import/xml/XmlConversion.h"
#include "import/xml/XmlSettings.h"
#include "platform/data/TableModel.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/dbf/FileLookup.h"
#include "ui_TfmGTDDBF.h"

#include <QAbstractItemDelegate>
#include <QDir>
#include <QFileInfo>

using orv::data::DatasetState;
using orv::data::Field;
using orv::xmlimport::DbfDataset;

namespace {

const QString GUID = QStringLiteral("GUID");
// These are the three header fields that are copied into every other table of the declaration.
const QStringList NumberFields{QStringLiteral("G071"), QStringLiteral("G072"), QStringLiteral("G073")};

// The fields of `ds` with `first` in front (those it has), `last` at the end, the rest between
// in the file's order; the record number is left out.
QStringList arranged(const DbfDataset& ds, const QStringList& first, const QString& last) {
    // Example: with first {G32, G33}, last GUID and fields A, G33, GUID, B, the result is G33, A,
    // B, GUID; the missing G32 is skipped.
    QStringList columns;
    for (const QString& name : first)
        if (ds.findField(name)) columns << ds.findField(name)->name();
    QStringList middle;
    for (const Field* f : ds.fields()) {
        if (!f->visible() || columns.contains(f->name(), Qt::CaseInsensitive) ||
            f->name().compare(last, Qt::CaseInsensitive) == 0)
            continue;
        middle << f->name();
    }
    columns += middle;
    if (ds.findField(last)) columns << ds.findField(last)->name();
    return columns;
}

// The header's three numbers as they would be written into another table.
QVariant headerValue(const DbfDataset& head, const QString& field) {
    // A field the header lacks yields a null value, which sameValue and the writers treat as
    // empty.
    const Field* f = head.findField(field);
    return f ? f->value() : QVariant();
}

bool sameValue(const QVariant& a, const QVariant& b) {
    // Two nulls are equal and a null never equals a non-null. Dates compare as dates, and
    // everything else compares as text, so 5 and "5" are equal.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (a.metaType().id() == QMetaType::QDate || b.metaType().id() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

} // namespace

// The datasets and models are children of the dialog, so Qt deletes them along with it.
TfmGTDDBF::TfmGTDDBF(orv::SettingsIni& settings, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmGTDDBF>()), m_settings(settings),
      m_tGTD(new DbfDataset(this)), m_tGoods(new DbfDataset(this)),
      m_gtdModel(new orv::data::TableModel(m_tGTD, this)),
      m_goodsModel(new orv::data::TableModel(m_tGoods, this)) {
    ui->setupUi(this);
    m_tGTD->setObjectName(QStringLiteral("tGTD"));
    m_tGoods->setObjectName(QStringLiteral("tGoods"));
    m_gtdModel->setEditable(true);
    // Errors from edits in the header grid are reported against that grid; the goods grid gets its
    // own handler.
    m_gtdModel->setErrorHandler([this](const std::exception& e) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(ui->grGTD),
                                             std::make_exception_ptr(e));
    });
    m_goodsModel->setErrorHandler([this](const std::exception& e) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(ui->grGoods),
                                             std::make_exception_ptr(e));
    });
    // The goods table stays read-only except while dsGTDUpdateData writes the header's numbers
    // into it.
    m_tGoods->setReadOnly(true);
    // Until the first header row is read, CurrentGUID is empty, so only goods rows with an empty
    // GUID pass the filter.
    m_tGoods->setFilter(
        [this](const orv::data::Record& r) { return tGoodsFilterRecord(r.value(GUID).toString()); });

    // dsGTD: the cursor or the data of the header changed.
    connect(m_tGTD, &orv::data::Dataset::afterScroll, this, [this] { dsGTDDataChange(); });
    connect(m_tGTD, &orv::data::Dataset::dataSetChanged, this, [this] { dsGTDDataChange(); });
    connect(m_tGTD, &orv::data::Dataset::recordChanged, this, [this] { dsGTDDataChange(); });
    // tGTDAfterEdit
    connect(m_tGTD, &orv::data::Dataset::stateChanged, this, [this](DatasetState s) {
        // Only entering Edit marks the header as modified, so posting an unedited row copies
        // nothing.
        if (s == DatasetState::Edit) Modified = true;
    });
    // dsGTDUpdateData: before the edited header row is written.
    m_tGTD->addBeforePostHook([this] { dsGTDUpdateData(); });
}

TfmGTDDBF::~TfmGTDDBF() {
    // FormDestroy
    m_tGTD->close();
    m_tGoods->close();
}

QString TfmGTDDBF::LG011() const {
    return ui->LG011->text();
}
QString TfmGTDDBF::LG022() const {
    return ui->LG022->text();
}
QString TfmGTDDBF::LG082() const {
    return ui->LG082->text();
}

void TfmGTDDBF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The tables are opened only on the first show; a later show of the same dialog does not
    // reopen them.
    if (m_shown) return;
    m_shown = true;
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] { FormShow(); });
}

void TfmGTDDBF::FormShow() {
    // An empty folder falls back to the XML output folder from the settings.
    if (DBFPath.isEmpty()) DBFPath = orv::xmlimport::xmlDbfPath(m_settings);
    const QString head = orv::findFileNoCase(DBFPath, QStringLiteral("DBRHEAD.dbf"));
    // Without a header file both grids get empty models and no table is opened.
    if (head.isEmpty()) {
        m_gtdModel->attachView(ui->grGTD);
        m_goodsModel->attachView(ui->grGoods);
        return;
    }
    m_tGTD->setFileName(head);
    const QString goods = orv::findFileNoCase(DBFPath, QStringLiteral("DBRTOVAR.dbf"));
    if (!goods.isEmpty()) {
        m_tGoods->setFileName(goods);
        m_tGoods->setFiltered(true);
        // The goods table is opened before the header, so dsGTDDataChange finds it active and
        // filters it for the first header row.
        m_tGoods->open();
        // G071, G072 and G073 are the header's: hidden here.
        QStringList columns;
        // The goods grid shows G32, G33 and G31_1 first and GUID last, and hides the three number
        // fields.
        for (const QString& n : arranged(
                 *m_tGoods, {QStringLiteral("G32"), QStringLiteral("G33"), QStringLiteral("G31_1")}, GUID)) {
            if (!NumberFields.contains(n, Qt::CaseInsensitive)) columns << n;
        }
        m_goodsModel->setColumns(columns);
    }
    m_goodsModel->attachView(ui->grGoods);
    m_tGTD->open();
    // The header grid shows G071, G072, G073, G011, G022 and G082 first, then the rest of the
    // fields, with GUID last.
    m_gtdModel->setColumns(arranged(
        *m_tGTD,
        NumberFields + QStringList{QStringLiteral("G011"), QStringLiteral("G022"), QStringLiteral("G082")},
        GUID));
    m_gtdModel->attachView(ui->grGTD);
    // This call sets the filter and labels for the row the header opened on.
    dsGTDDataChange();
}

bool TfmGTDDBF::tGoodsFilterRecord(const QString& guid) const {
    return guid == CurrentGUID;
}

void TfmGTDDBF::dsGTDDataChange() {
    // A closed or empty header leaves CurrentGUID, the filter and the labels as they were.
    if (!m_tGTD->isActive() || m_tGTD->isEmpty()) return;
    const auto fieldText = [this](const char* name) {
        const Field* f = m_tGTD->findField(QString::fromLatin1(name));
        return f ? f->asString() : QString();
    };
    CurrentGUID = fieldText("GUID");
    if (m_tGoods->isActive()) m_tGoods->refilter();
    QString direction = fieldText("G011");
    // Example: G011 "ЭК" becomes "ЭКСПОРТ", and "ИМ" with 3 goods becomes "ИМПОРТ  ТОВАРОВ: 3".
    if (direction == QStringLiteral("ЭК")) direction += QStringLiteral("С");
    direction += QStringLiteral("ПОРТ");
    if (m_tGoods->isActive())
        direction += QStringLiteral("  ТОВАРОВ: ") + QString::number(m_tGoods->recordCount());
    ui->LG011->setText(direction);
    ui->LG022->setText(QStringLiteral("Отправитель : ") + fieldText("G022"));
    ui->LG082->setText(QStringLiteral("Получатель   : ") + fieldText("G082"));
}

void TfmGTDDBF::dsGTDUpdateData() {
    // With no edit of the header there is nothing to copy.
    if (!Modified) return;
    // The goods of the declaration.
    if (m_tGoods->isActive()) {
        // The filtered goods are this declaration's rows, and each one is visited by moving the
        // cursor to it.
        for (int row = 0; row < m_tGoods->recordCount(); ++row) {
            m_tGoods->moveTo(row);
            // Read-only is lifted only for this row's edit. On failure the edit is cancelled,
            // read-only restored and the error rethrown, so the other tables are skipped and
            // Modified stays set.
            m_tGoods->setReadOnly(false);
            try {
                m_tGoods->edit();
                for (const QString& name : NumberFields) {
                    Field* f = m_tGoods->findField(name);
                    const QVariant v = headerValue(*m_tGTD, name);
                    // Only values that differ from the header's are assigned.
                    if (f && !sameValue(f->value(), v)) f->setValue(v);
                }
                m_tGoods->post();
            } catch (...) {
                m_tGoods->cancel();
                m_tGoods->setReadOnly(true);
                throw;
            }
            m_tGoods->setReadOnly(true);
        }
    }
    copyIntoOtherTables();
    Modified = false;
}

void TfmGTDDBF::copyIntoOtherTables() {
    // The names are upper-cased so that the two open files are skipped whatever their case on
    // disk.
    const QString headName = QFileInfo(m_tGTD->fileName()).fileName().toUpper();
    const QString goodsName =
        m_tGoods->fileName().isEmpty() ? QString() : QFileInfo(m_tGoods->fileName()).fileName().toUpper();
    const QDir dir(DBFPath);
    for (const QString& name : orv::xmlimport::XmlConversion::filesOf(DBFPath, QStringLiteral("*.dbf"))) {
        if (name.toUpper() == headName || name.toUpper() == goodsName) continue;
        const QString path = dir.filePath(name);
        // A table that is not the set's (no GUID to tell its declarations apart) is left alone.
        const auto changes = [&](const orv::OutsideTable& tData) {
            std::vector<std::pair<int, orv::DbfValues>> found;
            // A missing G072 or G073 is skipped field by field, but a table without GUID or G071
            // yields no changes at all.
            if (!tData.hasField(GUID) || !tData.hasField(QStringLiteral("G071"))) return found;
            for (int r = 0; r < tData.rowCount(); ++r) {
                const orv::OutsideRow row = tData.row(r);
                if (row.text(GUID) != CurrentGUID) continue; // tDataFilterRecord
                orv::DbfValues values;
                for (const QString& field : NumberFields) {
                    if (!tData.hasField(field)) continue;
                    const QVariant v = headerValue(*m_tGTD, field);
                    if (field == QStringLiteral("G072")) {
                        // A null or unreadable date counts as an invalid date. An invalid header
                        // date is written as a null, so an empty G072 clears the copy.
                        const std::optional<QDate> have = row.isNull(field) ? std::nullopt : row.date(field);
                        const QDate want = v.toDate();
                        if ((have ? *have : QDate()) != want)
                            values.emplace_back(field,
                                                want.isValid() ? orv::OutsideValue(want) : std::monostate{});
                    } else if (row.text(field) != v.toString()) {
                        values.emplace_back(field, v.toString());
                    }
                }
                // Changes are keyed by the file's record number, which DbfWriter::update takes.
                if (!values.empty()) found.emplace_back(tData.recordNumber(r), std::move(values));
            }
            return found;
        };
        // This first pass works on a read-only copy, so files that need no change are never opened
        // for writing.
        if (changes(orv::DbfReader::read(path)).empty()) continue;
        // The rows are judged again in the file opened for writing: another one put under its
        // name since it was read is never written into.
        orv::DbfWriter writer(path);
        for (const auto& [record, values] : changes(writer.read()))
            writer.update(record, values);
    }
}

bool TfmGTDDBF::FormClose() {
    // With the header closed or not in edit there is nothing to post, and closing may go on.
    if (!m_tGTD->isActive() || !m_tGTD->isEditing()) return true;
    // Posting fires the before-post hook and with it the copy; a failure is reported and returns
    // false.
    return orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] { m_tGTD->post(); });
}

void TfmGTDDBF::done(int result) {
    // A cell editor still open in the header grid hands its text over first.
    const QModelIndex cell = ui->grGTD->currentIndex();
    // commitData and closeEditor are protected slots of the view, so they are called through the
    // meta-object.
    if (QWidget* editor = cell.isValid() ? ui->grGTD->indexWidget(cell) : nullptr) {
        QMetaObject::invokeMethod(ui->grGTD, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(ui->grGTD, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    // If posting fails the dialog stays open with the edit kept.
    if (!FormClose()) return;
    QDialog::done(result);
}
