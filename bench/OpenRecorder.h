#pragma once
// What the data module ran: every open of its queries while recording, with the statement text,
// its values, the rows fetched at the open and whether they were all. The bare-client baselines run the same.

#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/fb/Params.h"

#include <QList>
#include <QMetaObject>

#include <functional>
#include <vector>

namespace orv::bench {

// A statement the module ran at a dataset's open: its text, its values and the rows it fetched.
struct Opened {
    QString sql;
    orv::fb::Params params;
    qsizetype rows = 0;
    bool ended = true; // the last fetch found the end of the list
    QString name;      // the dataset's
};

// Notes every open of the module's queries while it is on.
class OpenRecorder {
public:
    explicit OpenRecorder(orv::dm::TDM& dm) {
        for (orv::data::Query* q : dm.findChildren<orv::data::Query*>())
            m_links << QObject::connect(q, &orv::data::Dataset::afterOpen, [this, q] {
                if (!m_on) return;
                Opened o;
                o.sql = q->expandedSql();
                for (const QString& name : q->paramNames())
                    o.params.append({name, orv::fb::Value::fromVariant(q->param(name))});
                o.rows = q->fetchedRecordCount();
                o.ended = !q->canFetchMore();
                o.name = q->objectName();
                m_opens.push_back(std::move(o));
            });
    }
    ~OpenRecorder() {
        for (const auto& l : m_links)
            QObject::disconnect(l);
    }
    std::vector<Opened> record(const std::function<void()>& body) {
        m_opens.clear();
        m_on = true;
        body();
        m_on = false;
        return std::move(m_opens);
    }

private:
    QList<QMetaObject::Connection> m_links;
    std::vector<Opened> m_opens;
    bool m_on = false;
};

} // namespace orv::bench
