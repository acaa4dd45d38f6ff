#include "import/framework/DeclarationPipeline.h"

#include "app/DBErrors.h"
#include "import/framework/DeclarationWriter.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "app/dm/LoadSession.h"
#include "platform/data/DataError.h"
#include "platform/data/Dataset.h"
#include "platform/data/MemoryDataset.h"
#include "platform/fb/Error.h"

namespace orv::load {

namespace {
QString& phaseText() {
    static QString text;
    return text;
}
} // namespace

void SetPhase(const QString& text) { phaseText() = text; }
void ClearPhase() { phaseText().clear(); }
QString Phase() { return phaseText(); }

std::optional<OrganizationRow> FindOrganizationByInn(LoadSession& session, const QVariant& inn) {
    if (inn.isNull() || inn.toString().isEmpty()) return std::nullopt;
    const auto r = session.query(QStringLiteral("SELECT ID_Organiz, NAME_ORGANIZ, ADR_ORGANIZ FROM Organiz WHERE Inn = :Inn "
                                                "ORDER BY ID_Organiz"),
                                 {{QStringLiteral("Inn"), inn.toString()}});
    if (r.isEmpty()) return std::nullopt;
    return OrganizationRow{r.value(0, 0).toInt(), r.value(0, 1).toString(), r.value(0, 2).toString()};
}

ClientLookup LookUpClient(LoadSession& session, const QVariant& inn, const QString& contractNumber, const QString& idGtd) {
    const bool noInn = inn.isNull() || inn.toString().isEmpty();
    const auto r = session.query(
        QStringLiteral(
            "SELECT O.ID_ORGANIZ, O.NAME_ORGANIZ, O.ADR_ORGANIZ, "
            "(SELECT FIRST 1 D.ID_DOG FROM DOGOVOR D WHERE D.ID_ORGANIZ = O.ID_ORGANIZ "
            "AND D.NUM_DOG = :NUM_DOG ORDER BY D.ID_DOG), "
            "(SELECT COUNT(*) FROM GTD G WHERE G.ID_GTD = :ID_GTD) "
            "FROM RDB$DATABASE LEFT JOIN (SELECT FIRST 1 ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ FROM ORGANIZ "
            "WHERE INN = :INN ORDER BY ID_ORGANIZ) O ON 1 = 1"),
        {{QStringLiteral("NUM_DOG"),
          contractNumber.isEmpty() ? orv::fb::Value() : orv::fb::Value(contractNumber)},
         {QStringLiteral("ID_GTD"), idGtd},
         {QStringLiteral("INN"), noInn ? orv::fb::Value() : orv::fb::Value(inn.toString())}});
    ClientLookup found;
    if (r.isEmpty()) return found;
    if (!r.value(0, 0).isNull())
        found.organization = OrganizationRow{r.value(0, 0).toInt(), r.value(0, 1).toString(), r.value(0, 2).toString()};
    if (found.organization && !r.value(0, 3).isNull()) found.contract = r.value(0, 3).toInt();
    found.declarationExists = r.value(0, 4).toInt() > 0;
    return found;
}

int InsertOrganization(LoadSession& session, const QString& name, const QString& address, const QVariant& inn,
                       const std::optional<QString>& okpo) {
    const int id = session.generateId(QStringLiteral("ORGANIZATION"));
    orv::fb::Params params{{QStringLiteral("ID_Organiz"), id},
                           {QStringLiteral("Name_Organiz"), name},
                           {QStringLiteral("Adr_Organiz"), address},
                           {QStringLiteral("Inn"), orv::fb::Value::fromVariant(inn)}};
    if (okpo) {
        params.append({QStringLiteral("Okpo"), *okpo});
        session.exec(QStringLiteral("INSERT INTO V_ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN, OKPO) VALUES "
                                    "(:ID_Organiz, :Name_Organiz, :Adr_Organiz, :Inn, :Okpo)"),
                     params);
    } else {
        session.exec(QStringLiteral("INSERT INTO V_ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES "
                                    "(:ID_Organiz, :Name_Organiz, :Adr_Organiz, :Inn)"),
                     params);
    }
    return id;
}

QString GenerateContractNumber(LoadSession& session, const QString& license) {
    return session
        .scalar(QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID_DOGOVOR(:TB_License)"),
                {{QStringLiteral("TB_License"), license}})
        .toString();
}

std::optional<int> FindContract(LoadSession& session, int idOrganiz, const QString& number) {
    const auto r = session.query(
        QStringLiteral("SELECT ID_Dog FROM DOGOVOR WHERE ID_Organiz = :ID_Organiz AND Num_Dog = :Num_Dog "
                       "ORDER BY ID_Dog"),
        {{QStringLiteral("ID_Organiz"), idOrganiz}, {QStringLiteral("Num_Dog"), number}});
    if (r.isEmpty()) return std::nullopt;
    return r.value(0, 0).toInt();
}

int InsertContract(LoadSession& session, int idOrganiz, const QString& number, const QDate& date) {
    const int id = session.generateId(QStringLiteral("DOGOVOR"));
    session.exec(QStringLiteral("INSERT INTO DOGOVOR(ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, STATE) VALUES "
                                "(:ID_Dog, :ID_Organiz, :Num_Dog, :Dog_Date, '02')"),
                 {{QStringLiteral("ID_Dog"), id},
                  {QStringLiteral("ID_Organiz"), idOrganiz},
                  {QStringLiteral("Num_Dog"), number},
                  {QStringLiteral("Dog_Date"), date}});
    return id;
}

QString AddUchCard(LoadSession& session, int idDog, const QDate& today) {
    // The card's date travels as a bound date, whatever the machine's date format.
    const orv::fb::Params params{{QStringLiteral("ID_Dog"), idDog}, {QStringLiteral("UchCard_Date"), today}};
    if (session.inTransaction()) {
        // In a load the number is drawn and the card inserted by one statement.
        return session
            .scalar(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, GRUZ_TO, UCHCARD_DATE) VALUES "
                                   "((SELECT GENERATED_ID FROM GENERATE_ID_UCHCARD(:ID_Dog, :UchCard_Date, NULL)), "
                                   ":ID_Dog, 0, :UchCard_Date) RETURNING ID_UCHCARD"),
                    params)
            .toString();
    }
    const QString id = session
                           .scalar(QStringLiteral("SELECT GENERATED_ID FROM GENERATE_ID_UCHCARD(:ID_DOG, :DAT, :OLD_GEN)"),
                                   {{QStringLiteral("ID_DOG"), idDog},
                                    {QStringLiteral("DAT"), today},
                                    {QStringLiteral("OLD_GEN"), orv::fb::Value()}})
                           .toString();
    session.exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, GRUZ_TO, UCHCARD_DATE) VALUES "
                                "(:ID_Uchcard, :ID_Dog, 0, :UchCard_Date)"),
                 {{QStringLiteral("ID_Uchcard"), id}, {QStringLiteral("ID_Dog"), idDog}, {QStringLiteral("UchCard_Date"), today}});
    return id;
}

std::optional<DeclarationCard> CardOfDeclaration(LoadSession& session, const QString& idGtd) {
    const auto r =
        session.query(QStringLiteral("SELECT G.ID_UCHCARD, U.ID_DOG FROM GTD G LEFT JOIN UCHCARD U ON "
                                     "U.ID_UCHCARD = G.ID_UCHCARD WHERE G.ID_GTD = :ID_GTD"),
                      {{QStringLiteral("ID_GTD"), idGtd}});
    if (r.isEmpty() || r.value(0, 0).isNull()) return std::nullopt;
    DeclarationCard card{r.value(0, 0).toString(), std::nullopt};
    if (!r.value(0, 1).isNull()) card.idDog = r.value(0, 1).toInt();
    return card;
}

QString CardForReplacement(LoadSession& session, const std::optional<DeclarationCard>& former, int idDog,
                           const QDate& today) {
    if (former && former->idDog == idDog) return former->idUchCard;
    return AddUchCard(session, idDog, today);
}

void DeleteReplacedDeclaration(LoadSession& session, const QString& idGtd,
                               const std::optional<DeclarationCard>& former, const QString& newCard) {
    try {
        session.exec(QStringLiteral("DELETE FROM GTD WHERE ID_GTD = :ID_GTD"),
                     {{QStringLiteral("ID_GTD"), idGtd}});
    } catch (const std::exception&) {
        throw LoadError(QStringLiteral("Ошибка при удалении декларации."));
    }
    if (former && former->idUchCard != newCard) RemoveEmptyCard(session, former->idUchCard);
}

bool RemoveEmptyCard(LoadSession& session, const QString& idUchCard) {
    return session.exec(
               QStringLiteral(
                   "DELETE FROM UCHCARD U WHERE U.ID_UCHCARD = :ID_UCHCARD "
                   "AND NOT EXISTS (SELECT 1 FROM GTD X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM TOV_UCHCARD X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM DOCS_UCHCARD X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM TOV_SKLAD X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM UCHCARD_TRANS X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM UCHCARD_USL X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM UCHCARD_CODES X WHERE X.ID_UCHCARD = U.ID_UCHCARD) "
                   "AND NOT EXISTS (SELECT 1 FROM COMISSION X WHERE X.ID_UCHCARD = U.ID_UCHCARD)"),
               {{QStringLiteral("ID_UCHCARD"), idUchCard}}) > 0;
}

void InsertGTDHeader(LoadSession& session, const GTDHeader& h) {
    DeclarationWriter(session).writeHeader({h.idGtd, h.idUchCard, h.date, h.type, h.declarant, {}, {}});
}

void DeclarationPayments::append(LoadSession& session, const QString& idGtd) {
    const int idR = session.generateId(QStringLiteral("PAY_RUBLE"));
    const int idV = session.generateId(QStringLiteral("PAY_VALUTE"));
    m_rub.append();
    m_rub.fieldByName(QStringLiteral("ID_GTD")).setValue(idGtd);
    m_rub.fieldByName(QStringLiteral("ID_RPAY")).setValue(idR);
    m_val.append();
    m_val.fieldByName(QStringLiteral("ID_GTD")).setValue(idGtd);
    m_val.fieldByName(QStringLiteral("ID_VPAY")).setValue(idV);
}

void DeclarationPayments::setWhoPays(bool batch, const WriteOffChoice& choice, bool honourCustomsCard,
                                     const std::function<CardOrders()>& cardOrders) {
    auto set = [](orv::data::Dataset& d, const char* field, const QVariant& v) {
        d.fieldByName(QString::fromLatin1(field)).setValue(v);
    };
    auto dateOf = [](const QString& text) {
        const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        return d.isValid() ? QVariant(d) : QVariant();
    };
    auto textOrNull = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    if (batch || choice.PaidByClient) {
        set(m_rub, "R_WHOPAID", 1);
        set(m_val, "V_WHOPAID", 1);
        return;
    }
    set(m_rub, "R_WHOPAID", 0);
    set(m_val, "V_WHOPAID", 0);
    if (honourCustomsCard && choice.FromCustomsCard && cardOrders) {
        const CardOrders o = cardOrders();
        set(m_rub, "PP_NUMBER", textOrNull(o.ppNumber));
        set(m_rub, "PP_DATE", o.ppDate.isValid() ? QVariant(o.ppDate) : QVariant());
        set(m_val, "ZP_NUMBER", textOrNull(o.zpNumber));
        set(m_val, "ZP_DATE", o.zpDate.isValid() ? QVariant(o.zpDate) : QVariant());
        return;
    }
    set(m_rub, "PP_NUMBER", textOrNull(choice.PPNumber));
    set(m_rub, "PP_DATE", dateOf(choice.PPDate));
    set(m_val, "ZP_NUMBER", textOrNull(choice.ZPNumber));
    set(m_val, "ZP_DATE", dateOf(choice.ZPDate));
}

bool DeclarationPayments::post() {
    m_rub.post();
    if (m_val.fieldByName(QStringLiteral("ZP_NUMBER")).asString().isEmpty()) {
        m_val.cancel();
        return false;
    }
    m_val.post();
    return true;
}

void DeclarationPayments::cancel() {
    if (m_rub.isEditing()) m_rub.cancel();
    if (m_val.isEditing()) m_val.cancel();
}

QString loadErrorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const orv::fb::Error& e) {
        return orv::app::TranslateDBError(e);
    } catch (const orv::data::DataError& e) {
        orv::app::EDBEngineError engine = orv::app::EDBEngineError::fromDataError(e);
        orv::app::TranslateDBError(engine);
        return engine.Message();
    } catch (const LoadError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

bool DeclarationBatch::load(const QString& gtdNumber, const std::function<void()>& body, int successCode) {
    try {
        m_session.StartLoadTransaction();
        body();
        m_session.CommitLoadTransaction();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            m_session.RollbackLoadTransaction();
        } catch (...) {
        }
        try {
            std::rethrow_exception(error);
        } catch (const EGTDexception& e) {
            AddLoadErrorRow(m_errors, e.GetErrorClass(), e.GetGTDNumber(), e.GetErrorText(), e.GetTovarNumber());
        } catch (...) {
            AddLoadErrorRow(m_errors, UnexpectedErrorCode, gtdNumber, Phase() + QLatin1Char(' ') + loadErrorMessage(error), 0);
        }
        ClearPhase();
        ++m_failed;
        if (m_progress) m_progress->StepError();
        return false;
    }
    ClearPhase();
    AddLoadErrorRow(m_errors, successCode, gtdNumber, LoadErrorText(successCode), 0);
    ++m_loaded;
    if (m_progress) m_progress->StepLoaded();
    return true;
}

QString DeclarationBatch::summary(int loaded, int total, qint64 elapsedSeconds) {
    return QStringLiteral("Успешно загружено %1 ГТД из %2.").arg(loaded).arg(total) + QStringLiteral("\n\r") +
           QStringLiteral("Затрачено %1 секунд.").arg(elapsedSeconds);
}

} // namespace orv::load

namespace orv::load {

int ReportBatchRefusal(ProtocolViewer& protocol, const QString& text) {
    struct TableGuard {
        ~TableGuard() { FreeLoadErrorTable(); }
    } guard;
    orv::data::MemoryDataset* errors = CreateLoadErrorTable();
    AddLoadErrorRow(*errors, UnexpectedErrorCode, QString(), text, 0);
    protocol.showProtocol(*errors);
    return 0;
}

int RunLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                 const std::function<void(DeclarationBatch& batch)>& run) {
    struct TableGuard {
        ~TableGuard() { FreeLoadErrorTable(); }
    } guard;
    ui.progress.SetCaption(caption);
    ui.progress.Start(total);
    ui.progress.ShowProgress();
    orv::data::MemoryDataset* errors = CreateLoadErrorTable();
    ClearPhase();
    DeclarationBatch batch(session, *errors, &ui.progress);
    try {
        run(batch);
    } catch (...) {
        ui.progress.Stop();
        ui.progress.HideProgress();
        throw;
    }
    ui.progress.Stop();
    ui.questions.inform(DeclarationBatch::summary(batch.loaded(), total, ui.progress.GetElapsed()));
    ui.progress.HideProgress();
    ui.protocol.showProtocol(*errors);
    return batch.loaded();
}

} // namespace orv::load
