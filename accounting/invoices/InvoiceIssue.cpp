/*
 * Issues and returns invoices and handles their stored printed copy. IssueInvoice runs DO_BF
 * through the shared qDoBF query inside a guarded transaction. It then hands that transaction to
 * the report callback, which can store the copy with StoreReportCopy, and commits after both have
 * returned. UndoInvoice runs UNDO_BF in a transaction of its own. The copy is kept as a page
 * archive compressed by LzArchive and read back with ReadReportCopy and UnpackReportCopy. The
 * remaining functions query the contract, rate, declaration and organisation data to build the
 * parameters window's texts.
 */
#include "accounting/invoices/InvoiceIssue.h"

#include "app/helpers/LzArchive.h"
#include "app/helpers/NumberParsing.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/report/PageArchive.h"

namespace orv::accounting::invoices {

int VatFromText(const QString& text) {
    const QString t = text.trimmed();
    // The text must be exactly two digits after trimming: " 18 " gives 18 and "00" gives 0, while
    // "5", "1a" or "180" throw.
    if (t.size() != 2 || !t.at(0).isDigit() || !t.at(1).isDigit()) throw orv::NumberConversionError(text);
    return t.toInt();
}

Decimal PercentFromText(const QString& text) {
    const auto d = Decimal::tryParse(text.trimmed());
    if (!d) throw orv::NumberConversionError(text);
    return *d;
}

void SetDoBFParams(orv::data::Query& qDoBF, const InvoiceKey& invoice, const IssueParams& params) {
    qDoBF.setParam(QStringLiteral("NUM_BF"), invoice.numBf);
    qDoBF.setParam(QStringLiteral("DATE_BF"), invoice.dateBf);
    qDoBF.setParam(QStringLiteral("TAM_NDS"), params.tamNds);
    qDoBF.setParam(QStringLiteral("STORG_NDS"), params.storgNds);
    qDoBF.setParam(QStringLiteral("COMISS_NDS"), params.comissNds);
    // FULL_BF is inverted for the procedure: a full invoice sends 0, and an invoice of the
    // broker's own lines only sends 1.
    qDoBF.setParam(QStringLiteral("FULL_BF"), params.fullBf ? 0 : 1);
    qDoBF.setParam(QStringLiteral("USE_PROCENT"), QVariant::fromValue(params.useProcent));
}

void IssueInvoice(orv::fb::Attachment& db, orv::data::Query& qDoBF, const InvoiceKey& invoice,
                  const IssueParams& params, const std::function<void(orv::fb::Transaction&)>& report) {
    orv::fb::TransactionGuard tx(db);
    // Detach is declared after tx, so it is destroyed first on every exit, including a throw.
    // qDoBF is closed and unbound before the guard ends the transaction.
    struct Detach {
        orv::data::Query& q;
        ~Detach() {
            q.close();
            q.setTransaction(nullptr);
        }
    } detach{qDoBF};
    SetDoBFParams(qDoBF, invoice, params);
    qDoBF.setTransaction(&tx.transaction());
    // The query is closed first so that open re-executes DO_BF with the new parameters. The close
    // that follows releases the cursor before the report callback uses the same transaction.
    qDoBF.close();
    qDoBF.open();
    qDoBF.close();
    if (report) report(tx.transaction());
    tx.commit();
}

void UndoInvoice(orv::fb::Attachment& db, const InvoiceKey& invoice) {
    orv::fb::TransactionGuard tx(db);
    db.exec(tx, QStringLiteral("EXECUTE PROCEDURE UNDO_BF(:NUM_BF, :DATE_BF, :CLEAR_DATE)"),
            {{QStringLiteral("NUM_BF"), invoice.numBf},
             {QStringLiteral("DATE_BF"), invoice.dateBf},
             {QStringLiteral("CLEAR_DATE"), 1}});
    tx.commit();
}

QByteArray PackReportCopy(const orv::report::ReportPages& pages) {
    // Packing archives the pages and then compresses them; unpacking below reverses this,
    // expanding first and then loading.
    return orv::LzArchive::compress(orv::report::PageArchive::save(pages));
}

orv::report::ReportPages UnpackReportCopy(const QByteArray& stored) {
    return orv::report::PageArchive::load(orv::LzArchive::expand(stored));
}

ReportCopyError::ReportCopyError(const QString& number, const QDate& date)
    : std::runtime_error(
          QStringLiteral("Сохраненная копия счета-фактуры № %1 от %2 отсутствует или повреждена.\n"
                         "Для печати выставьте Счет-Фактуру заново.")
              .arg(number, date.toString(QStringLiteral("dd.MM.yyyy")))
              .toStdString()) {}

void StoreReportCopy(orv::fb::Attachment& db, orv::fb::Transaction& tx, const InvoiceKey& invoice,
                     const QByteArray& stored) {
    const orv::fb::Params key{{QStringLiteral("NUM_BF"), invoice.numBf},
                              {QStringLiteral("DATE_BF"), invoice.dateBf}};
    orv::fb::Params withReport = key;
    withReport.append({QStringLiteral("REPORT"), stored});
    const auto updated = db.exec(
        tx,
        QStringLiteral("UPDATE BF_REPORT SET REPORT = :REPORT WHERE NUM_BF = :NUM_BF AND DATE_BF = :DATE_BF"),
        withReport);
    // The update is tried first. A nonzero count means the row already existed, and only a missing
    // row goes on to the insert.
    if (updated != 0) return;
    try {
        db.exec(tx,
                QStringLiteral(
                    "INSERT INTO BF_REPORT (NUM_BF, DATE_BF, REPORT) VALUES (:NUM_BF, :DATE_BF, :REPORT)"),
                withReport);
    } catch (const orv::fb::Error& e) {
        // Another workstation stored a copy of the same invoice meanwhile: this one, made
        // later, takes its place.
        if (e.category() != orv::fb::ErrorCategory::UniqueViolation) throw;
        // Repeats the same update against the row inserted meanwhile, inside the same transaction.
        db.exec(tx,
                QStringLiteral(
                    "UPDATE BF_REPORT SET REPORT = :REPORT WHERE NUM_BF = :NUM_BF AND DATE_BF = :DATE_BF"),
                withReport);
    }
}

QByteArray ReadReportCopy(orv::fb::Attachment& db, const InvoiceKey& invoice) {
    const orv::fb::Value v = db.scalar(
        QStringLiteral("SELECT REPORT FROM BF_REPORT WHERE NUM_BF = :NUM_BF AND DATE_BF = :DATE_BF"),
        {{QStringLiteral("NUM_BF"), invoice.numBf}, {QStringLiteral("DATE_BF"), invoice.dateBf}});
    // A missing row and a null REPORT both give an empty array.
    return v.isNull() ? QByteArray() : v.toBytes();
}

QString ContractAndRateText(orv::fb::Attachment& db, int idDog, const InvoiceKey& invoice) {
    const orv::fb::Value numDog =
        db.scalar(QStringLiteral("SELECT NUM_DOG FROM DOGOVOR WHERE ID_DOG = :ID_DOG"),
                  {{QStringLiteral("ID_DOG"), idDog}});
    // A contract that is not found still yields "Договор № ", with nothing after it.
    QString text = QStringLiteral("Договор № ") + (numDog.isNull() ? QString() : numDog.toString());

    const orv::fb::Value rate = db.scalar(
        QStringLiteral("SELECT RoundN(KURS, 4) AS KURS FROM KURS WHERE ID_VAL = '840' AND DATE_KURS = :D"),
        {{QStringLiteral("D"), invoice.dateBf}});
    // Without a dollar rate for the invoice date, the text ends after the contract number.
    if (rate.isNull()) return text;
    const Decimal k = rate.toDecimal();
    text += QStringLiteral("; курс $ на ") + invoice.dateBf.toString(QStringLiteral("dd.MM.yyyy")) +
            QLatin1Char('=') + k.toPlainString(QLatin1Char(',')) + QStringLiteral("р.");

    const orv::fb::Value beznal = db.scalar(
        QStringLiteral(
            "SELECT RoundNum(BEZNAL) AS BEZNAL FROM BF WHERE NUM_BF = :NUM_BF AND DATE_BF = :DATE_BF"),
        {{QStringLiteral("NUM_BF"), invoice.numBf}, {QStringLiteral("DATE_BF"), invoice.dateBf}});
    if (beznal.isNull()) return text;
    const Decimal pct = beznal.toDecimal();
    // Only a non-cash percent above 0.01 (Decimal(1, 2)) adds the raised rate; 0.01 itself or less
    // leaves the text as it is.
    if (pct <= Decimal(1, 2)) return text;
    text += QLatin1Char('+') + pct.toPlainString(QLatin1Char(',')) + QStringLiteral("%=");
    // The raised rate is computed on the server with RoundN. For example, rate 92.5 and percent 2
    // give 92.5 × 1.02 = 94.35, which is appended as "94,3500р." after rescaling to four places.
    const orv::fb::Value raised = db.scalar(
        QStringLiteral(
            "SELECT RoundN(CAST(:K AS NUMERIC(18,4)) * (CAST(:P AS NUMERIC(18,4)) / 100 + 1), 4) AS ROUNDED"
            " FROM RDB$DATABASE"),
        {{QStringLiteral("K"), k}, {QStringLiteral("P"), pct}});
    text += raised.toDecimal().rescaled(4).toString(QLatin1Char(',')) + QStringLiteral("р.");
    return text;
}

QString InvoiceGtdList(orv::fb::Attachment& db, const InvoiceKey& invoice) {
    const orv::fb::Value v =
        db.scalar(QStringLiteral("SELECT GTD_LIST FROM GET_GTD_LIST(:NUM_BF, :DATE_BF)"),
                  {{QStringLiteral("NUM_BF"), invoice.numBf}, {QStringLiteral("DATE_BF"), invoice.dateBf}});
    return v.isNull() ? QString() : v.toString();
}

QString NameAndAddress(const QString& name, const QString& address) {
    return name + QStringLiteral(", ") + address;
}

QString BrokerShipper(orv::fb::Attachment& db) {
    const orv::fb::ResultSet r =
        db.query(QStringLiteral("SELECT NAME_ORGANIZ, ADR_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = 0"));
    // When there is no organisation 0, the result is just ", ".
    if (r.isEmpty()) return NameAndAddress({}, {});
    auto text = [&](int c) { return r.value(0, c).isNull() ? QString() : r.value(0, c).toString(); };
    return NameAndAddress(text(0), text(1));
}

} // namespace orv::accounting::invoices
