#pragma once
// Internal to the office layer: UNO types and the conversions between them and Qt's.
// Only sources of platform/office include this header.

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/OfficeWait.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/ustring.hxx>

#include <functional>

namespace orv::office {

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

struct OfficeInstance::Impl {
    long pid = 0;       // the process we started (its own process group)
    QString profileDir; // the private user profile, removed when the instance ends
    QString pipeName;
    bool headless = true;
    bool leftForUser = false;
    bool ended = false; // ended by endNow()
    Reference<css::uno::XComponentContext> context;
    Reference<css::lang::XMultiComponentFactory> serviceManager;
    Reference<css::frame::XDesktop2> desktop;
};

using PropertyArgs = QList<QPair<QString, QVariant>>;

inline rtl::OUString toOU(const QString& s) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), sal_Int32(s.size()));
}
inline QString toQ(const rtl::OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

css::uno::Any toAny(const QVariant& v);
QVariant fromAny(const css::uno::Any& a);
css::uno::Sequence<css::beans::PropertyValue> toPropertyValues(const PropertyArgs& args);
// A file URL for a local path (non-ASCII characters percent-encoded as UTF-8).
QString fileUrl(const QString& path);
// Loads a document into the instance; OfficeError when the office refuses or gives nothing.
Reference<css::lang::XComponent> loadComponent(const OfficeInstance& office, const QString& url,
                                               const PropertyArgs& args);
// `abandon`, when given, is called if the command's OfficeWait stops the save (see
// OfficeWait::runAside); the file at `path` is then left as it was.
void storeComponent(const Reference<css::lang::XComponent>& doc, const QString& path, const QString& filter,
                    const std::function<void()>& abandon = {});
void closeComponent(const Reference<css::lang::XComponent>& doc);
void setComponentVisible(const Reference<css::lang::XComponent>& doc, bool visible);

// Counts one request to the office (see OfficeCalls.h).
void countOfficeCall();

// Runs f and turns any UNO exception into OfficeError carrying `what` and the office's message.
// Before it, a command's OfficeWait is asked (OfficeCancelled when the user stopped it).
template <typename F> auto unoCall(const QString& what, F&& f) -> decltype(f()) {
    OfficeWait::checkpoint();
    try {
        return f();
    } catch (const css::uno::Exception& e) {
        QString msg = toQ(e.Message);
        throw OfficeError(msg.isEmpty() ? what : what + QStringLiteral(": ") + msg);
    }
}

} // namespace orv::office
