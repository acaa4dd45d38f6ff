/*
 * Builds the release reports of declarations (ГТД) and accounting cards (УК): released in a period
 * or not yet released, the declarations of a period with their card codes, one card's sheet, and
 * the declarations per declarant. Each builder fills qReport, and where codes print also qReport1,
 * then builds a portrait layout over pipeReport and hands it to the session with bind. Code lists
 * are subreports over pipeReport1, placed in a band of the main layout and linked to its rows by
 * key fields. Both queries are filled before bind.
 */
#include "reports/ReleaseReports.h"

#include "app/helpers/StringHelpers.h"
#include "reports/LayoutKit.h"
#include "reports/ReportSession.h"

namespace orv::reports {

using layout::Column;
using orv::report::Report;
using orv::report::ReportBand;
using orv::report::ReportComponent;

namespace {

const QString kDate = QString::fromLatin1(layout::DateFormat);
using Params = QList<QPair<QString, QVariant>>;

// The D1 and D2 parameters come from the period's beginParam and endParam.
Params periodParams(const ReportPeriod& p) {
    return {{QStringLiteral("D1"), p.beginParam()}, {QStringLiteral("D2"), p.endParam()}};
}

// The caption is the head followed by d1, " - " and d2 as the period holds those texts.
QString periodCaption(const char* head, const ReportPeriod& p) {
    return S(head) + p.d1 + QStringLiteral(" - ") + p.d2;
}

// Every layout here is portrait over pipeReport. Its title shows the caption and a print-time
// label named name + "DT", visible per printTimeVisible.
std::unique_ptr<Report> releaseLayout(ReportSession& s, const QString& name, const QString& job,
                                      const QString& caption) {
    auto r = layout::newLayout(name, job, Report::Orientation::Portrait);
    r->dataSource = &s.pipeReport();
    layout::addTitle(*r, name + QStringLiteral("CaptionLabel"), caption, name + QStringLiteral("DT"),
                     s.printTimeVisible());
    return r;
}

// A second line under column `index` of `band` with `field`.
void secondLine(ReportBand& band, const QList<Column>& columns, int index, const QString& field) {
    // The field sits in the band's second row (y = RowHeight), inset 0.5 from the column's left
    // edge, 1 narrower and 0.6 lower than a row, so it stays inside the column. The callers set
    // the band to two rows first.
    ReportComponent& f = band.add(ReportComponent::Kind::Field, QStringLiteral("db") + field,
                                  QRectF(layout::columnLeft(columns, index) + 0.5, layout::RowHeight,
                                         columns[index].width - 1, layout::RowHeight - 0.6));
    f.field = field;
    f.font.pointSize = 8;
    f.alignment = Qt::AlignLeft | Qt::AlignVCenter;
}

// One static column set is shared by PrepareOutGTD's detail and PrepareOutGTDWithCodes' group
// header, so both print the same columns, 50+25+65+35+20 = 195 wide. Column 0 also carries the
// card number on its second line, hence its title.
const QList<Column>& gtdColumns() {
    static const QList<Column> columns{
        {S("№ ГТД/ № УК"), QStringLiteral("ID_GTD"), 50},
        {S("Дата выпуска"), QStringLiteral("GTD_OUT"), 25, kDate},
        {S("Название организации"), QStringLiteral("NAME_ORGANIZ"), 65, QString(), false, true},
        {S("Ответственный"), QStringLiteral("SURNAME"), 35},
        {S("Режим"), QStringLiteral("GTD_TYPE"), 20}};
    return columns;
}

// A list of the card codes of qReport1 (ID_CODE and NAME), the rows whose `detailKey` matches
// the master row's `masterKey` (all rows without keys), in `band` from `x`.
void addCodeList(ReportSession& s, ReportBand& band, const QString& name, double x, const QString& masterKey,
                 const QString& detailKey) {
    // The list is a report of its own over pipeReport1: a 20-wide code column and a 100-wide name
    // column, which is why the subreport is 120 wide.
    auto codes = std::make_unique<Report>();
    codes->name = name;
    codes->dataSource = &s.pipeReport1();
    layout::addColumns(codes->title(), codes->detail(),
                       {{S("Код"), QStringLiteral("ID_CODE"), 20, QString(), true},
                        {S("Наименование"), QStringLiteral("NAME"), 100}});
    // The heads of the list are not printed: the lines stand under their card.
    for (const auto& c : codes->title().components())
        c->visible = false;
    codes->title().visible = false;
    // The subreport goes below whatever the band already holds and adds only 0.1 to the band's
    // height.
    const double top = band.height;
    ReportComponent& sub = band.add(ReportComponent::Kind::SubReport, name + QStringLiteral("SubReport"),
                                    QRectF(x, top, 120, 0.1));
    sub.setSubReport(std::move(codes), masterKey, detailKey);
    band.height = top + 0.1;
}

} // namespace

// Tag 1 lists declarations released in the period (GTD_OUT within it). Any other tag lists those
// with no release date; the period then stays default and is used nowhere.
void PrepareOutGTD(ReportSession& s, int tag) {
    ReportPeriod p;
    if (tag == 1) p = s.period();
    QStringList lines{
        QStringLiteral("SELECT G.ID_GTD, G.GTD_OUT, G.ID_UCHCARD, G.GTD_TYPE, U.SURNAME, O.NAME_ORGANIZ"),
        QStringLiteral("FROM GTD G, UCHCARD U, DOGOVOR D, ORGANIZ O"),
        QStringLiteral(
            "WHERE G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ")};
    Params params;
    if (tag == 1) {
        lines << QStringLiteral("AND GTD_OUT BETWEEN :D1 AND :D2");
        params = periodParams(p);
    } else {
        lines << QStringLiteral("AND GTD_OUT IS NULL");
    }
    lines << QStringLiteral("ORDER BY ID_GTD");
    ReportSession::fill(s.qReport(), lines, params);
    auto r = releaseLayout(s, QStringLiteral("ppOutGTD"), S("Выпуск ГТД"),
                           tag == 1 ? periodCaption("Выпущенные ГТД за период: ", p) : S("Невыпущенные ГТД"));
    // Two rows leave room for the card number under the declaration number.
    r->detail().height = 2 * layout::RowHeight;
    layout::addColumns(r->pageHeader(), r->detail(), gtdColumns());
    secondLine(r->detail(), gtdColumns(), 0, QStringLiteral("ID_UCHCARD"));
    s.bind(std::move(r));
}

// Tag 3 selects cards released in the period. Any other tag selects the cards with no release
// date, and only tag 4 adds the places and weight columns.
void PrepareOutUC(ReportSession& s, int tag) {
    ReportPeriod p;
    if (tag == 3) p = s.period();
    QStringList lines{
        QStringLiteral("SELECT U.ID_UCHCARD, U.UCHCARD_OUT, U.SURNAME, O.NAME_ORGANIZ, U.WEIGTH, U.PLACES"),
        QStringLiteral("FROM UCHCARD U, DOGOVOR D, ORGANIZ O"),
        QStringLiteral("WHERE U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ")};
    Params params;
    if (tag == 3) {
        lines << QStringLiteral("AND UCHCARD_OUT BETWEEN :D1 AND :D2");
        params = periodParams(p);
    } else {
        lines << QStringLiteral("AND UCHCARD_OUT IS NULL");
    }
    lines << QStringLiteral("ORDER BY ID_UCHCARD");
    ReportSession::fill(s.qReport(), lines, params);
    auto r = releaseLayout(s, QStringLiteral("ppOutUC"), S("Выпуск УК"),
                           tag == 3 ? periodCaption("Выпущенные УК за период: ", p) : S("Невыпущенные УК"));
    QList<Column> columns{
        {S("Номер УК"), QStringLiteral("ID_UCHCARD"), 35},
        {S("Дата выпуска"), QStringLiteral("UCHCARD_OUT"), 25, kDate},
        {S("Название организации"), QStringLiteral("NAME_ORGANIZ"), 70, QString(), false, true},
        {S("Ответственный"), QStringLiteral("SURNAME"), 35}};
    // The cards not yet released also show their places and weight.
    if (tag == 4)
        columns << Column{S("Кол-во мест"),
                          QStringLiteral("PLACES"),
                          15,
                          QString(),
                          true,
                          false,
                          false,
                          QStringLiteral("ppDBTPlaces")}
                << Column{S("Вес"), QStringLiteral("WEIGTH"),     17, QString(), true, false,
                          false,    QStringLiteral("ppDBTWeigth")};
    layout::addColumns(r->pageHeader(), r->detail(), columns);
    s.bind(std::move(r));
}

// Declarations are chosen by GTD_DATE within the period, not by release date, and come ordered by
// GTD_DATE.
void PrepareOutGTDWithCodes(ReportSession& s) {
    const ReportPeriod p = s.period();
    ReportSession::fill(
        s.qReport(),
        {QStringLiteral("SELECT G.ID_GTD, G.GTD_OUT, G.ID_UCHCARD, G.GTD_TYPE, U.SURNAME, O.NAME_ORGANIZ"),
         QStringLiteral("FROM GTD G, UCHCARD U, DOGOVOR D, ORGANIZ O"),
         QStringLiteral(
             "WHERE G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ"),
         QStringLiteral("AND GTD_DATE BETWEEN :D1 AND :D2"), QStringLiteral("ORDER BY GTD_DATE")},
        periodParams(p));
    // The codes of the cards of those declarations; each declaration prints the codes of its card.
    s.qReport1().setMaster(nullptr);
    // The code query finds its cards through the same GTD_DATE condition and period. It orders by
    // card, then by the code's ID, so each card's codes come together.
    ReportSession::fill(
        s.qReport1(),
        {QStringLiteral("SELECT UC.ID_UCHCARD, UC.ID_CODE, ZZ.NAME"),
         QStringLiteral("FROM UCHCARD_CODES UC, ZZUCTYPE ZZ"),
         QStringLiteral("WHERE (UC.ID_CODE = ZZ.ID) AND UC.ID_UCHCARD IN"),
         QStringLiteral("  (SELECT G.ID_UCHCARD FROM GTD G WHERE G.GTD_DATE BETWEEN :D1 AND :D2)"),
         QStringLiteral("ORDER BY UC.ID_UCHCARD, UC.ID")},
        periodParams(p));
    auto r = releaseLayout(s, QStringLiteral("ppOutGTDWithCodes"), S("Выпуск ГТД"),
                           periodCaption("Выпущенные ГТД за период: ", p));
    // The declaration's columns live in the group header on ID_GTD, two rows high for the card
    // number. The detail has no height of its own and carries only the code list, linked from the
    // row's ID_UCHCARD to the codes' ID_UCHCARD and indented 10.
    ReportBand& gh = *r->addGroup(QStringLiteral("ID_GTD")).header;
    gh.height = 2 * layout::RowHeight;
    layout::addColumns(r->pageHeader(), gh, gtdColumns());
    secondLine(gh, gtdColumns(), 0, QStringLiteral("ID_UCHCARD"));
    r->detail().height = 0;
    addCodeList(s, r->detail(), QStringLiteral("ppOutGTDWithCodesCodes"), 10, QStringLiteral("ID_UCHCARD"),
                QStringLiteral("ID_UCHCARD"));
    s.bind(std::move(r));
}

// Both queries take the card under the same parameter name, ID_UCHCARD.
void PrepareUchCard(ReportSession& s, const QString& idUchCard, const QString& caption) {
    const Params card{{QStringLiteral("ID_UCHCARD"), idUchCard}};
    ReportSession::fill(
        s.qReport(),
        {QStringLiteral("SELECT NAME_ORGANIZ, ADR_ORGANIZ, PHONE_ORGANIZ, ADR_ADD, U.ID_UCHCARD, WEIGTH, "
                        "PLACES, ADDR_DOST"),
         QStringLiteral("FROM UCHCARD U, DOGOVOR D, ORGANIZ O"),
         QStringLiteral(
             "WHERE ID_UCHCARD = :ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ")},
        card);
    s.qReport1().setMaster(nullptr);
    // The codes are already limited to this one card, so the list below passes empty keys and
    // prints every row of qReport1.
    ReportSession::fill(s.qReport1(),
                        {QStringLiteral("SELECT UC.ID_CODE, ZZ.NAME"),
                         QStringLiteral("FROM UCHCARD_CODES UC, ZZUCTYPE ZZ"),
                         QStringLiteral("WHERE (UC.ID_UCHCARD = :ID_UCHCARD) AND (UC.ID_CODE = ZZ.ID)"),
                         QStringLiteral("ORDER BY UC.ID")},
                        card);
    // An empty caption falls back to the title "Учетная карточка".
    auto r = releaseLayout(s, QStringLiteral("ppUchCard"), S("Учетная карточка"),
                           caption.isEmpty() ? S("Учетная карточка") : caption);
    // The heading block: a label and its value per line.
    static const char* const lines[][2] = {{"№ УК", "ID_UCHCARD"},    {"Организация", "NAME_ORGANIZ"},
                                           {"Адрес", "ADR_ORGANIZ"},  {"Телефон", "PHONE_ORGANIZ"},
                                           {"Примечание", "ADR_ADD"}, {"Вес груза", "WEIGTH"},
                                           {"Кол-во мест", "PLACES"}, {"Адр.доставки", "ADDR_DOST"}};
    ReportBand& detail = r->detail();
    // Values start at x 35 and take the rest of the printable width. Each label is 33 wide,
    // leaving a gap of 2.
    const double valueX = 35, valueWidth = r->printableWidth() - valueX;
    double y = 1;
    for (const auto& line : lines) {
        layout::addLabel(detail, QStringLiteral("lb") + QString::fromLatin1(line[1]), S(line[0]), 0, y,
                         valueX - 2, true);
        // Only ADR_ADD is a memo. It wraps at words, may stretch, and aligns to the top, unlike
        // the one-line fields.
        const bool memo = qstrcmp(line[1], "ADR_ADD") == 0;
        ReportComponent& f = detail.add(memo ? ReportComponent::Kind::Memo : ReportComponent::Kind::Field,
                                        QStringLiteral("db") + QString::fromLatin1(line[1]),
                                        QRectF(valueX, y, valueWidth, layout::RowHeight));
        f.field = QString::fromLatin1(line[1]);
        f.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (memo) {
            f.wrap = orv::report::PageItem::Wrap::Words;
            f.stretch = true;
            f.alignment = Qt::AlignLeft | Qt::AlignTop;
        }
        // Each line steps RowHeight + 1 from y 1, so the eight lines end at 1 + 8·(RowHeight + 1),
        // which becomes the detail height.
        y += layout::RowHeight + 1;
    }
    detail.height = y;
    // Then one line per code of the card.
    r->summary().height = 2;
    addCodeList(s, r->summary(), QStringLiteral("ppUchCardCodes"), 0, QString(), QString());
    s.bind(std::move(r));
}

// Counts the declarations dated in the period per declarant and declaration type, ordered so that
// each declarant's types stay together.
void PrepareDeclFIO(ReportSession& s) {
    const ReportPeriod p = s.period();
    ReportSession::fill(s.qReport(),
                        {QStringLiteral("SELECT DECL_FIO, GTD_TYPE, COUNT(*) AS GTD_COUNT"),
                         QStringLiteral("FROM GTD"), QStringLiteral("WHERE (GTD_DATE BETWEEN :D1 AND :D2)"),
                         QStringLiteral("GROUP BY DECL_FIO, GTD_TYPE"),
                         QStringLiteral("ORDER BY DECL_FIO, GTD_TYPE")},
                        periodParams(p));
    auto r = releaseLayout(s, QStringLiteral("ppDeclFIO"), S("Декларирование"),
                           periodCaption("Декларирование за период: ", p));
    layout::addColumns(r->pageHeader(), r->detail(),
                       {{S("Декларант"), QStringLiteral("DECL_FIO"), 90, QString(), false, true},
                        {S("Режим"), QStringLiteral("GTD_TYPE"), 30},
                        {S("Количество"), QStringLiteral("GTD_COUNT"), 30, QString(), true}});
    s.bind(std::move(r));
}

} // namespace orv::reports
