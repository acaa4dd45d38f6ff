#include "import/tpo/TpoTables.h"

#include "import/tpo/TpoRules.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/OneState.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace orv::tpo {

namespace {

int index(TpoRole role) {
    return static_cast<int>(role);
}

// The Paradox file of each role.
const char* const kParadoxFiles[kTpoRoleCount] = {"DTPO.DB",  "DGOODS.DB",  "DTPO_TDO.DB", "MTPO_DOC.DB",
                                                  "MOKPO.DB", "MFIZLIC.DB", "DTPO_ITP.DB"};
// The ТПО-Т file of each role.
const char* const kTpoTFiles[kTpoRoleCount] = {"ftpo.dbf",  "fgoods.dbf",  "ftpo_tdo.dbf", "ftpo_doc.dbf",
                                               "fokpo.dbf", "ffizlic.dbf", "ftpo_itp.dbf"};

// A folder as the user gave it, without a trailing separator (the root stays as it is).
QString withoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

// The set's sentence for a file that is not in the folder, naming the file and the folder.
QString missingParadox(const QString& file, const QString& folder) {
    return S("Не найдена база ТПО. Проверьте правильность пути в настройках программы! Нет файла %1 в "
             "папке %2.")
        .arg(file, QDir::toNativeSeparators(folder));
}

QString missingTpoT(const QString& file, const QString& folder) {
    return S("Не найдены необходимые таблицы формата ТПО-Т. Проверьте правильность выбора пути! Нет файла "
             "%1 в папке %2.")
        .arg(file, QDir::toNativeSeparators(folder));
}

// A table's file and those of its memo files that are there.
QStringList withMemo(const QString& path, const QStringList& memos) {
    QStringList files{path};
    for (const QString& memo : memos)
        if (!memo.isEmpty()) files << memo;
    return files;
}

} // namespace

void TpoTables::OpenTpoTables() {
    CloseTpoTables();
    const QString folder = m_settings.readString(orv::cfg::Decl::TPO);
    for (const char* required : {"DGoods.db", "DTPO.db", "MTPO_DOC.db", "MFIZLIC.db", "MOKPO.db"}) {
        if (folder.isEmpty())
            throw orv::load::LoadError(
                S("Не найдена база ТПО. Проверьте правильность пути в настройках программы!"));
        if (orv::findFileNoCase(folder, QString::fromLatin1(required)).isEmpty())
            throw orv::load::LoadError(missingParadox(QString::fromLatin1(required), folder));
    }
    // Read in the order the program opens them: duties, orders, goods, documents, organisations,
    // private persons, payments; all of them as one state of the set.
    const TpoRole order[] = {TpoRole::Duties,        TpoRole::Orders,  TpoRole::Goods,   TpoRole::Documents,
                             TpoRole::Organisations, TpoRole::Persons, TpoRole::Payments};
    const auto pathOf = [&folder](TpoRole role) {
        const QString name = QString::fromLatin1(kParadoxFiles[index(role)]);
        const QString path = orv::findFileNoCase(folder, name);
        return path.isEmpty() ? QDir(folder).filePath(name) : path;
    };
    try {
        orv::ReadAsOneState(
            [&] {
                QStringList files;
                for (TpoRole role : order)
                    files << withMemo(pathOf(role), {orv::ParadoxTable::memoPath(pathOf(role))});
                return files;
            },
            [&] {
                CloseTpoTables();
                for (TpoRole role : order) {
                    const QString name = QString::fromLatin1(kParadoxFiles[index(role)]);
                    const QString path = pathOf(role);
                    if (!QFileInfo(path).isFile()) throw orv::load::LoadError(missingParadox(name, folder));
                    m_paradox[index(role)] =
                        orv::ParadoxTable::read(path, {std::nullopt, orv::CodePage::Cp1251});
                    requireKeys(TpoForm::Paradox, role);
                    if (m_readObserver) m_readObserver(name);
                }
            });
    } catch (const orv::OutsideTableError& e) {
        // A file the reader refuses is this loader's error, in the reader's words naming the
        // file and its defect.
        CloseTpoTables();
        throw orv::load::LoadError(e.message());
    } catch (...) {
        CloseTpoTables();
        throw;
    }
}

void TpoTables::CloseTpoTables() {
    for (auto& t : m_paradox)
        t.reset();
    for (auto& i : m_paradoxIndex)
        i.reset();
    m_paradoxOrders.reset();
    m_paradoxKeys.clear();
}

QString TpoTables::FindTpoTFile(const QString& folder, const QString& name) {
    QString found = orv::findFileNoCase(folder, name);
    if (found.isEmpty() && name.size() > 1) found = orv::findFileNoCase(folder, name.mid(1));
    return found.isEmpty() ? QString() : QFileInfo(found).fileName();
}

void TpoTables::OpenTpoTTables(const QString& chosenFolder) {
    CloseTpoTTables();
    const QString folder = withoutTrailingSeparator(chosenFolder);
    QString names[kTpoRoleCount];
    for (int i = 0; i < kTpoRoleCount; ++i)
        names[i] = folder.isEmpty() ? QString() : FindTpoTFile(folder, QString::fromLatin1(kTpoTFiles[i]));
    for (TpoRole required :
         {TpoRole::Orders, TpoRole::Goods, TpoRole::Documents, TpoRole::Persons, TpoRole::Organisations}) {
        if (folder.isEmpty())
            throw orv::load::LoadError(
                S("Не найдены необходимые таблицы формата ТПО-Т. Проверьте правильность выбора пути!"));
        if (names[index(required)].isEmpty())
            throw orv::load::LoadError(missingTpoT(QString::fromLatin1(kTpoTFiles[index(required)]), folder));
    }
    const auto pathOf = [&](int i) {
        return QDir(folder).filePath(names[i].isEmpty() ? QString::fromLatin1(kTpoTFiles[i]) : names[i]);
    };
    try {
        // All of them as one state of the set.
        orv::ReadAsOneState(
            [&] {
                QStringList files;
                for (int i = 0; i < kTpoRoleCount; ++i)
                    files << withMemo(pathOf(i), {orv::DbfReader::memoPath(pathOf(i)),
                                                  orv::DbfReader::foxMemoPath(pathOf(i))});
                return files;
            },
            [&] {
                CloseTpoTTables();
                for (int i = 0; i < kTpoRoleCount; ++i) {
                    // The duties and payments are not checked above: a set without them fails here.
                    const QString path = pathOf(i);
                    if (!QFileInfo(path).isFile())
                        throw orv::load::LoadError(missingTpoT(QString::fromLatin1(kTpoTFiles[i]), folder));
                    // The texts are read as cp866 whatever the header's language byte says; the
                    // order program's files are not written.
                    orv::DbfReadOptions options;
                    options.codePage = orv::CodePage::Cp866;
                    orv::OutsideTable table = orv::DbfReader::read(path, options);
                    // The keys and codes are texts whatever their digits.
                    for (const char* name : {"TPO_NUMBER", "NUM_TPO", "CODE", "CODTNVED"})
                        table.checkTextField(QString::fromLatin1(name));
                    m_tpoT[i] = std::move(table);
                    requireKeys(TpoForm::TpoT, TpoRole(i));
                    if (m_readObserver) m_readObserver(QFileInfo(path).fileName());
                }
            });
    } catch (const orv::OutsideTableError& e) {
        // The reader's words name the file and its defect.
        CloseTpoTTables();
        throw orv::load::LoadError(e.message());
    } catch (...) {
        CloseTpoTTables();
        throw;
    }
}

void TpoTables::CloseTpoTTables() {
    for (auto& t : m_tpoT)
        t.reset();
    for (auto& i : m_tpoTIndex)
        i.reset();
    m_tpoTOrders.reset();
    m_tpoTKeys.clear();
}

void TpoTables::requireKeys(TpoForm form, TpoRole role) const {
    const orv::OutsideTable& t = table(form, role);
    if (t.rowCount() == 0) return;
    // Every table but the orders is found by the order's number; of the organisations and
    // persons ТПО-Т keys them by the payer instead.
    const bool byPayer =
        form == TpoForm::TpoT && (role == TpoRole::Organisations || role == TpoRole::Persons);
    if (role == TpoRole::Orders)
        t.requireField(QStringLiteral("TPO_NUMBER"));
    else if (!byPayer)
        t.requireField(QStringLiteral("NUM_TPO"));
    // A goods row is read by its code in every load.
    if (role == TpoRole::Goods) t.requireField(QStringLiteral("CODTNVED"));
}

QList<int> TpoTables::rowsOfOrder(TpoForm form, TpoRole role, const QString& number) const {
    const orv::OutsideTable& t = table(form, role);
    auto& rows = indexes(form)[index(role)];
    if (!rows) {
        // The field is required of a table with rows, as reading its first row requires it; the
        // index is kept only once it is whole, so a table without the field fails every order.
        const int field = t.rowCount() > 0 ? t.requireField(QStringLiteral("NUM_TPO")) : -1;
        QHash<QString, QList<int>> built;
        for (int r = 0; r < t.rowCount(); ++r)
            built[ComparableKey(t.text(r, field))].append(r);
        rows = std::move(built);
    }
    return rows->value(ComparableKey(number));
}

namespace {

QString orderNumberKey(const QString& number) {
    return number.trimmed().toCaseFolded();
}

} // namespace

std::optional<int> TpoTables::orderRow(TpoForm form, const QString& number) const {
    const orv::OutsideTable& orders = table(form, TpoRole::Orders);
    auto& rows = orderIndex(form);
    if (!rows) {
        QHash<QString, int> index;
        if (orders.rowCount() > 0) {
            const int field = orders.requireField(QStringLiteral("TPO_NUMBER"));
            index.reserve(orders.rowCount());
            // An order number given twice finds its first row.
            for (int r = 0; r < orders.rowCount(); ++r) {
                const QString key = orderNumberKey(orders.text(r, field));
                if (!index.contains(key)) index.insert(key, r);
            }
        }
        rows = std::move(index);
    }
    const auto found = rows->constFind(orderNumberKey(number));
    if (found == rows->constEnd()) return std::nullopt;
    return *found;
}

std::optional<int> TpoTables::firstRowByKey(TpoForm form, TpoRole role, const QString& field,
                                            const QString& key) const {
    const orv::OutsideTable& t = table(form, role);
    const QString k = key.trimmed();
    if (k.isEmpty()) return std::nullopt;
    const int column = t.fieldIndex(field);
    if (column < 0) return std::nullopt;
    KeyIndexes& indexes = keyIndexes(form);
    const QString name = QString::number(index(role)) + QLatin1Char('/') + field;
    auto found = indexes.find(name);
    if (found == indexes.end()) {
        KeyIndex built;
        built.folded.reserve(t.rowCount());
        built.comparable.reserve(t.rowCount());
        // Of a key given twice, the first row.
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString value = t.text(r, column).trimmed();
            for (const auto& [keys, spelling] : {std::pair{&built.folded, value.toCaseFolded()},
                                                 std::pair{&built.comparable, ComparableKey(value)}})
                if (!keys->contains(spelling)) keys->insert(spelling, r);
        }
        found = indexes.insert(name, std::move(built));
    }
    const int byText = found->folded.value(k.toCaseFolded(), -1);
    const int byValue = found->comparable.value(ComparableKey(k), -1);
    if (byText < 0 && byValue < 0) return std::nullopt;
    if (byText < 0) return byValue;
    if (byValue < 0) return byText;
    return std::min(byText, byValue);
}

QString TpoTables::fileName(TpoForm form, TpoRole role) {
    return QString::fromUtf8((form == TpoForm::TpoT ? kTpoTFiles : kParadoxFiles)[index(role)]);
}

bool TpoTables::isOpen(TpoForm form) const {
    return set(form)[index(TpoRole::Orders)].has_value();
}

const orv::OutsideTable& TpoTables::table(TpoForm form, TpoRole role) const {
    const auto& t = set(form)[index(role)];
    if (!t)
        throw orv::OutsideTableError(
            S("Таблица ТПО %1 не открыта")
                .arg(QString::fromLatin1(form == TpoForm::Paradox ? kParadoxFiles[index(role)]
                                                                  : kTpoTFiles[index(role)])));
    return *t;
}

} // namespace orv::tpo
