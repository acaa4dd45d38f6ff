#include "import/mirdexold/MirdexOldLoader.h"

#include "app/dm/TDM.h"
#include "app/helpers/NumberParsing.h"
#include "accounting/rates/CrossRate.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/LoadRoutines.h"
#include "app/dm/LoadSession.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdexold/MirdexDeclaration.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/Query.h"
#include "platform/paradox/ParadoxTable.h"

namespace orv::mirdexold {

using orv::load::LoadSession;
using orv::load::RaiseLoadError;
using orv::load::SetPhase;

namespace {

QVariant amountOf(const OutsideRow& row, const QString& field) {
    const auto d = row.decimal(field);
    return d ? orv::data::toVariant(*d) : QVariant();
}

// The customs-fee rows of box 47 serve every goods line: the rows of goods 1 whose payment kind
// lies from "10" to "13".
bool isFeeRow(const OutsideRow& r) {
    if (r.integer(S("G32")).value_or(0) != 1) return false;
    const QString kind = r.text(S("G471")).trimmed();
    return kind >= S("10") && kind <= S("13");
}

// The flag of a goods payment by its method: "УН" and "УР" set it, "УР" is recorded as well.
void markMethod(orv::load::AmountRow& goods, const char* flag, const QString& method, const QString& number, int item) {
    if (method == S("УН") || method == S("УР")) goods[QString::fromLatin1(flag)] = orv::Decimal::fromInt(1);
    if (method == S("УР")) RaiseLoadError(122, number, item);
}

} // namespace

MirdexDeclarationNotFound::MirdexDeclarationNotFound()
    : orv::load::LoadError(S("ГТД не найдена в базе данных программы \"Мирдекс для Windows\"")) {}

MirdexOldLoader::MirdexOldLoader(MirdexOldContext env) : m_env(std::move(env)) {}

// ---- choosing the declarations ----

QStringList MirdexOldLoader::NewDeclarations(int days) {
    auto& tables = *m_env.tables;
    const QDate end = m_env.currentDate();
    const QDate begin = end.addDays(-days);
    OutsideTable decl;
    orv::load::OpenOutsideTables(orv::load::MirdexTablesWords(), [&] {
        tables.OpenDbDecl();
        decl = ParadoxTable::read(tables.tDecl.filePath(), {std::nullopt, CodePage::Cp1251}); // "Pdox ANSI Cyrillic"
    });
    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(*m_env.dm);
    QStringList numbers;
    for (int r = 0; r < decl.rowCount(); ++r) {
        const OutsideRow row = decl.row(r);
        const QString number = row.text(S("G07"));
        if (number.trimmed().isEmpty()) continue;
        const auto filed = row.date(S("G542"));
        if (!filed || *filed < begin || *filed > end) continue;
        if (orv::load::ExtractWord(3, number, S("/")).isEmpty()) continue;
        // Declarations already in the main database are never loaded again.
        const int present = session->scalar(S("SELECT COUNT(ID_GTD) AS GTDCOUNT FROM GTD WHERE ID_GTD = :GTD"),
                                            {{S("GTD"), number}})
                                .toInt();
        if (present == 0) numbers << number;
    }
    return numbers;
}

// ---- the automatic load ----

int MirdexOldLoader::LoadDeclarationHeadAuto(const QStringList& numbers) {
    return RunMirdexBatch(m_env, numbers, true, orv::load::GTDLoadedCode, m_groupLimits,
                          [this](LoadSession& session, orv::load::GroupedDeclarationBatch& batch, MirdexDeclaration& decl) {
                              batch.touch(LoadHead(session, m_env, decl, HeadRules::Automatic));
                              SetPhase(S("Фаза: загрузка тела ГТД."));
                              LoadDeclarationBodyAuto(session, decl);
                          });
}

void MirdexOldLoader::LoadDeclarationBodyAuto(LoadSession& session, const MirdexDeclaration& decl) {
    orv::load::DeclarationStore writer(session);
    SetPhase(S("Фаза: загрузка суммарных платежей по ГТД."));
    // The declaration was made just now: its sums are still 0 and take those of Мирдекс.
    writer.writeControlSums(decl.number, {decl.head.decimalOrZero(S("GB22Rub")), decl.head.decimalOrZero(S("G474"))});

    SetPhase(S("Фаза: создание платежей по ГТД."));
    orv::load::BoxBPayments pays;
    pays.whoPaid = 1;
    // Box B amounts in a currency are reckoned but not kept: the currency row is kept only when
    // drawn on a transfer application, which this load never names.
    orv::load::AmountRow currency;
    boxB(session, decl, pays.rouble, currency);
    writer.writePayments(decl.number, pays);

    SetPhase(S("Фаза: загрузка товаров."));
    const QList<OutsideRow> goodsRows = GoodsOf(m_env.tables->tDobList.table(), decl.nd);
    if (goodsRows.isEmpty()) RaiseLoadError(40, decl.number, 0);
    for (const OutsideRow& row : goodsRows) goods(session, decl, row, false);
}

void MirdexOldLoader::boxB(LoadSession& session, const MirdexDeclaration& decl, orv::load::AmountRow& rub,
                           orv::load::AmountRow& val) {
    SetPhase(S("Фаза: загрузка графы В."));
    for (const OutsideRow& row : RowsOf(m_env.tables->tGB.table(), decl.nd)) {
        const qint64 iret = row.integer(S("IRET")).value_or(0);
        if (iret == -1) {
            RaiseLoadError(110, decl.number, 0);
            continue;
        }
        if (iret != 1) {
            RaiseLoadError(111, decl.number, 0);
            continue;
        }
        const CodeField code = ReadCode(row, S("GB1"));
        const int kind = code.value ? orv::load::GetPaymentClassDbf(*code.value, decl.number, 0, decl.date) : 0;
        const int c = code.value.value_or(0);
        const QVariant amount = amountOf(row, S("GB2"));
        const QString currency = row.text(S("GB3")).trimmed();
        const auto pair = [&](const char* valField, const char* rubField) {
            AddPay(session, currency, QString(), amount, &val, valField, &rub, rubField, decl.date);
        };
        switch (kind) {
        case 1:
            // Fees for clearance and escort are always paid in roubles.
            if (c == 10 || c == 12)
                AddPay(session, S("643"), S("643"), amount, nullptr, nullptr, &rub, "R_TAMPROC", decl.date);
            else
                pair("V_TAMPROC", "R_TAMPROC");
            break;
        case 2:
            if (c == 23) pair("V_DOP3", "R_DOP3");
            else pair("V_IMPPOSHL", "R_IMPPOSHL");
            break;
        case 3: pair("V_AKCIZ", "R_AKCIZ"); break;
        case 4: pair("V_NDS", "R_NDS"); break;
        case 8:
            if (c == 95) {
                pair("V_PENI", "R_PENI");
                break;
            }
            [[fallthrough]];
        default: RaiseLoadError(112, decl.number, 0);
        }
    }
}

void MirdexOldLoader::goods(LoadSession& session, const MirdexDeclaration& decl, const OutsideRow& row, bool goodsOnly) {
    const auto phase = [goodsOnly](const char* text) {
        if (!goodsOnly) SetPhase(S(text));
    };
    const int g32 = int(row.integer(S("G32")).value_or(0));

    phase("Фаза: загрузка бланков.");
    WriteOffBlank(session, decl, row);

    phase("Фаза: загрузка заголовка товара.");
    orv::load::DeclarationGoods item = GoodsRowOf(decl, row);
    orv::load::AmountRow& pay = item.payments;
    const OutsideTable& g47 = m_env.tables->tG47.table();
    const QList<OutsideRow> box47 = RowsOf(g47, decl.nd);

    // The customs fees: the percentages given on goods 1, of this goods' customs value.
    phase("Фаза: загрузка графы 47.");
    const QString fee = S("T_TAMPROC");
    for (const OutsideRow& r : box47) {
        if (!isFeeRow(r) || r.text(S("G4731")).trimmed() != S("%")) continue;
        const QString rateText = orv::load::ExtractWord(1, r.text(S("G473")), S(" %"));
        const orv::Decimal rate = orv::StrToFloatLenient(rateText);
        orv::Decimal base;
        if (orv::load::IsWholeValueFeeCode(row.text(S("G33")).trimmed()))
            base = decl.head.decimalOrZero(S("G12")) *
                   orv::load::GetCrossRate(session, decl.text("G121"), S("643"), decl.date);
        else
            base = orv::load::CustomsValueRub(session, decl.type(), decl.date, row.decimalOrZero(S("G45")));
        const orv::Decimal amount = (rate * base).divided(orv::Decimal::fromInt(100), 2);
        pay[fee] = pay.value(fee) + amount;
        if (Positive(pay, "T_TAMPROC")) markMethod(pay, "T_TAMPROC_U", r.text(S("G475")).trimmed(), decl.number, 1);
    }

    // The goods' own duties, excises and VAT, converted to roubles (from US dollars for the
    // declaration types 31 and 32).
    const QString source = (decl.type() == S("31") || decl.type() == S("32")) ? S("840") : S("643");
    const bool ownClass = !goodsOnly && g47.hasField(S("G470"));
    for (const OutsideRow& r : box47) {
        if (r.integer(S("G32")).value_or(0) != g32) continue;
        const CodeField code = ReadCode(r, S("G471"));
        int kind = 0;
        if (code.value) {
            if (ownClass && !r.text(S("G470")).trimmed().isEmpty())
                kind = ReadCode(r, S("G470")).value.value_or(0);
            else
                kind = orv::load::GetPaymentClassDbf(*code.value, decl.number, g32, decl.date);
        }
        const int c = kind ? code.value.value_or(0) : 0;
        if (kind == 1) continue;
        const auto [target, flag] = orv::load::GoodsPaymentTargetOf(kind, c);
        if (!target) {
            RaiseLoadError(120, decl.number, g32);
            continue;
        }
        AddPay(session, S("643"), source, amountOf(r, S("G474")), nullptr, nullptr, &pay, target, decl.date);
        if (flag && Positive(pay, target)) markMethod(pay, flag, r.text(S("G475")).trimmed(), decl.number, g32);
    }

    phase("Фаза: загрузка товаров.");
    orv::load::DeclarationStore(session).writeGoods(decl.number, item);
    if (!goodsOnly) orv::load::ClearPhase();
}

// ---- the goods-only load ----

void MirdexOldLoader::LoadDeclarationGoods(const QString& number, const QDate& date) {
    auto& tables = *m_env.tables;
    orv::load::OpenOutsideTables(orv::load::MirdexTablesWords(), [&] { tables.OpenDbDecl(); });
    orv::load::CreateLoadErrorTable();
    struct TableGuard {
        ~TableGuard() { orv::load::FreeLoadErrorTable(); }
    } errorTable;
    orv::load::OpenOutsideTables(orv::load::MirdexTablesWords(), [&] { tables.OpenDeclTables(); });
    const auto head = FindDeclarationRow(tables.tDecl.table(), number);
    if (!head) {
        tables.CloseDeclTables();
        throw MirdexDeclarationNotFound();
    }
    MirdexDeclaration decl = DeclarationOf(*head);
    decl.number = number;
    decl.date = date;

    const std::unique_ptr<LoadSession> session = orv::load::makeLoadSession(*m_env.dm);
    session->StartLoadTransaction();
    try {
        const QList<OutsideRow> goodsRows = GoodsOf(tables.tDobList.table(), decl.nd);
        if (goodsRows.isEmpty()) RaiseLoadError(40, number, 0);
        for (const OutsideRow& row : goodsRows) goods(*session, decl, row, true);
        session->CommitLoadTransaction();
    } catch (...) {
        try {
            session->RollbackLoadTransaction();
        } catch (...) {
        }
        reopenAfterGoods(number);
        tables.CloseDeclTables();
        throw;
    }
    reopenAfterGoods(number);
    tables.CloseDeclTables();
    if (orv::data::MemoryDataset* errors = orv::load::Errors(); errors && !errors->isEmpty() && m_env.protocol)
        m_env.protocol->showProtocol(*errors);
}

void MirdexOldLoader::reopenAfterGoods(const QString& number) {
    auto& dm = *m_env.dm;
    try {
        if (dm.qGetGTD && dm.qGetGTD->isActive()) orv::dm::TDM::ReopenAndLocate(*dm.qGetGTD, S("ID_GTD"), number);
        if (dm.qGTD && dm.qGTD->isActive() && !dm.qGTD->isEmpty())
            orv::dm::TDM::ReopenAndLocate(*dm.qGTD, S("ID_GTD"), dm.qGTD->fieldByName(S("ID_GTD")).value());
        for (orv::data::Query* q : {dm.qGTDBlanksSost, dm.qGTDBlanksCand, dm.qGTDBlanksCandAll})
            if (q && q->isActive()) orv::dm::TDM::ReopenQuery(*q);
    } catch (...) {
        // The lists are read again at the user's next move; the load's own outcome stands.
    }
}

} // namespace orv::mirdexold
