#include "platform/office/UnoSupport.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include "platform/office/OfficeCalls.h"
#include "platform/office/OfficeLocks.h"

#include "platform/core/OwnFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <optional>

namespace orv::office {

namespace {
std::atomic<std::int64_t> g_officeCalls{0};
} // namespace

void countOfficeCall() {
    g_officeCalls.fetch_add(1, std::memory_order_relaxed);
}
std::int64_t officeCallCount() {
    return g_officeCalls.load(std::memory_order_relaxed);
}

css::uno::Any toAny(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return css::uno::Any(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return css::uno::Any(sal_Int32(v.toInt()));
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return css::uno::Any(sal_Int64(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return css::uno::Any(v.toDouble());
    default:
        return css::uno::Any(toOU(v.toString()));
    }
}

QVariant fromAny(const css::uno::Any& a) {
    switch (a.getValueTypeClass()) {
    case css::uno::TypeClass_BOOLEAN:
        return a.get<bool>();
    case css::uno::TypeClass_BYTE:
    case css::uno::TypeClass_SHORT:
    case css::uno::TypeClass_UNSIGNED_SHORT:
    case css::uno::TypeClass_LONG:
        return int(a.get<sal_Int32>());
    case css::uno::TypeClass_UNSIGNED_LONG:
    case css::uno::TypeClass_HYPER:
    case css::uno::TypeClass_UNSIGNED_HYPER:
        return qlonglong(a.get<sal_Int64>());
    case css::uno::TypeClass_FLOAT:
    case css::uno::TypeClass_DOUBLE:
        return a.get<double>();
    case css::uno::TypeClass_STRING:
        return toQ(a.get<rtl::OUString>());
    default:
        return {};
    }
}

css::uno::Sequence<css::beans::PropertyValue> toPropertyValues(const PropertyArgs& args) {
    css::uno::Sequence<css::beans::PropertyValue> seq(args.size());
    auto* p = seq.getArray();
    for (int i = 0; i < args.size(); ++i) {
        p[i].Name = toOU(args[i].first);
        p[i].Value = toAny(args[i].second);
    }
    return seq;
}

QString fileUrl(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

Reference<css::lang::XComponent> loadComponent(const OfficeInstance& office, const QString& url,
                                               const PropertyArgs& args) {
    const QString what = QStringLiteral("Не удалось открыть документ %1").arg(url);
    return unoCall(what, [&] {
        Reference<css::frame::XComponentLoader> loader(office.impl().desktop, UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc;
        const auto properties = toPropertyValues(args);
        try {
            OfficeWait::runAside([&] {
                doc = loader->loadComponentFromURL(toOU(url), toOU(QStringLiteral("_blank")), 0, properties);
            });
        } catch (const OfficeCancelled&) {
            // Stopped while the office loaded: the document it made meanwhile is nobody's.
            try {
                closeComponent(doc);
            } catch (const OfficeError&) {
                // it goes with its office all the same
            }
            throw;
        }
        if (!doc.is()) throw OfficeError(what);
        return doc;
    });
}

void storeComponent(const Reference<css::lang::XComponent>& doc, const QString& path, const QString& filter,
                    const std::function<void()>& abandon) {
    // The office follows a link planted where the file goes and writes into another account's
    // file. Neither is taken; in a folder others may write to (a shared export or acts folder) a
    // link could be planted while the office writes, so it writes into a private folder of the
    // user's own and the program puts the copy in place, in place of a colleague's file of that
    // name too. The document gets the rights the user's own programs give.
    const orv::FileUse use = orv::FileUse::Document;
    if (const QString refusal = orv::ownFileRefusal(path, use); !refusal.isEmpty())
        throw OfficeError(refusal);
    // A save that may be abandoned goes there too: the office, ended in the middle of it, leaves
    // its unfinished files in that folder only.
    const bool shared =
        !orv::folderClosedToOthers(QFileInfo(path).absolutePath()) || orv::othersFileAt(path) || abandon;
    // A lock an office of the program's left beside the file would fail this save and every one
    // after it.
    if (!shared) clearStaleOfficeLock(path);
    std::optional<QTemporaryDir> privateDir;
    if (shared) {
        privateDir.emplace(QDir::tempPath() + QStringLiteral("/orv-store-XXXXXX"));
        if (!privateDir->isValid())
            throw OfficeError(QStringLiteral("Не удалось сохранить документ %1: нет временной папки (%2)")
                                  .arg(path, privateDir->errorString()));
    }
    const QString target =
        shared ? privateDir->filePath(QStringLiteral("document.") + QFileInfo(path).suffix()) : path;
    unoCall(QStringLiteral("Не удалось сохранить документ %1").arg(path), [&] {
        Reference<css::frame::XStorable> storable(doc, UNO_QUERY_THROW);
        PropertyArgs args{{QStringLiteral("FilterName"), filter}, {QStringLiteral("Overwrite"), true}};
        const auto properties = toPropertyValues(args);
        if (!shared) {
            OfficeWait::runAside([&] { storable->storeAsURL(toOU(fileUrl(target)), properties); });
            orv::setDocumentRights(target);
            return;
        }
        // The document keeps no name in a private folder that goes away; saved as far as the
        // user is concerned, so closing it asks nothing.
        OfficeWait::runAside([&] { storable->storeToURL(toOU(fileUrl(target)), properties); }, abandon);
        Reference<css::util::XModifiable> modifiable(doc, UNO_QUERY);
        if (modifiable.is()) modifiable->setModified(false);
    });
    QString error;
    if (shared && !orv::copyToOwnFile(target, path, &error, use)) throw OfficeError(error);
}

void closeComponent(const Reference<css::lang::XComponent>& doc) {
    if (!doc.is()) return;
    unoCall(QStringLiteral("Не удалось закрыть документ"), [&] {
        Reference<css::util::XCloseable> closeable(doc, UNO_QUERY);
        if (closeable.is())
            closeable->close(true);
        else
            doc->dispose();
    });
}

void setComponentVisible(const Reference<css::lang::XComponent>& doc, bool visible) {
    unoCall(QStringLiteral("Не удалось показать документ"), [&] {
        Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
        Reference<css::frame::XController> controller = model->getCurrentController();
        if (!controller.is()) throw OfficeError(QStringLiteral("У документа нет окна"));
        Reference<css::awt::XWindow> window = controller->getFrame()->getContainerWindow();
        window->setVisible(visible);
    });
}

} // namespace orv::office
