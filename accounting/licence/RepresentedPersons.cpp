/*
 * Reads each organisation's contracts from the main database and appends them as rows of the
 * record's PREDLICS list through appendRow, so each value is cut to its field's size.
 */
#include "accounting/licence/RepresentedPersons.h"

#include "platform/fb/Attachment.h"

namespace orv::accounting::licence {

int LoadRepresentedPersons(orv::fb::Attachment& dbORV, LicenceRecord& record) {
    const orv::fb::ResultSet rows = dbORV.query(
        QStringLiteral("select o.inn as innfirm,\n"
                       "  o.name_organiz as namefirm,\n"
                       "  d.num_dog as ndog,\n"
                       "  'C '||datetostring(d.dog_date)||' по '||datetostring(d.srok) as datedog\n"
                       "from v_organiz o, dogovor d\n"
                       "where d.id_organiz = o.id_organiz"));
    // Columns are looked up by the upper-case names matching the select's aliases; a null column
    // leaves that field out of the row.
    const QStringList names{QStringLiteral("INNFIRM"), QStringLiteral("NAMEFIRM"), QStringLiteral("NDOG"),
                            QStringLiteral("DATEDOG")};
    for (int r = 0; r < rows.rowCount(); ++r) {
        LicenceRow row;
        for (const QString& name : names) {
            const orv::fb::Value& v = rows.value(r, name);
            if (!v.isNull()) row.insert(name, v.toString());
        }
        record.appendRow(QStringLiteral("PREDLICS"), row);
    }
    return rows.rowCount();
}

} // namespace orv::accounting::licence
