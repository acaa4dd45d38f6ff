#pragma once
// The customs value adjustments (КТС) of the older ULMEX and Мирдекс layouts: each goods row of an
// adjustment clears the declaration's goods row in the main database and fills it again with
// the statistical value, the customs fee from the adjustment's rates, and the duty, excise and
// VAT amounts. One adjustment is one transaction: all its goods rows are written or none.

#include "import/ulmexold/UlmexOldLoader.h"

#include <QDate>
#include <QString>

namespace orv::ulmexold {

class UlmexOldKtsLoader {
public:
    explicit UlmexOldKtsLoader(UlmexOldContext env);

    // The adjustment of the declaration `number` (the main window's current one), rates and
    // payment classes taken on `rateDate`; the protocol is shown after a good load. Errors go on
    // to the caller with nothing written.
    void LoadKtsOld(const QString& number, const QDate& rateDate);

    // The adjustment of `number` from the ULMEX exchange tables (`fromUlmex`) or from the older
    // Мирдекс database (Decl.Db, KTS.Db, KTS_Dob.Db, KTS_47.Db of Decl\Path). With `single` it
    // opens and closes the tables itself, keeps its own error table and shows the protocol;
    // otherwise the caller has opened them and keeps the error table, and the declaration must
    // be in the main database. A declaration the Мирдекс database lacks stops with "Не найдена
    // ГТД в базе Мирдекса. Проверьте правильность пути в настройках программы!"; a table the
    // reader refuses stops with "Не удается подключится к базе УЛМЕКС (" or "... Мирдекса (" +
    // the reader's message naming the file + ")", nothing written.
    void LoadKtsOld(const QString& number, bool fromUlmex, bool single, const QDate& rateDate);

    // Every adjustment listed in KTCHead.Dbf, each in its own transaction; returns how many
    // were loaded. A table the reader refuses ends it with the loader's error, nothing loaded.
    int LoadKtsOldBatch();

private:
    void loadKts(orv::load::LoadSession& session, const QString& number, const QDate& rateDate,
                 bool fromUlmex, bool requireStored = false);

    UlmexOldContext m_env;
};

} // namespace orv::ulmexold
