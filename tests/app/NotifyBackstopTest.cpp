// The application object's backstop: an exception escaping an event handler that no guard
// wraps reaches the application's exception handler, named after the receiving object, and
// the program goes on. This program runs on the program's own application object.
#include "app/AppException.h"
#include "app/OrvApplication.h"

#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("unguarded handler failed");
        return QObject::event(e);
    }
};

} // namespace

TEST(NotifyBackstop, AnEscapingExceptionReachesTheHandler) {
    QStringList keys, messages;
    orv::app::setApplicationExceptionHandler(
        [&](const orv::app::ErrorSender& sender, std::exception_ptr error) {
            keys << sender.key();
            messages << orv::app::rawMessage(error);
        });
    Thrower thrower;
    thrower.setObjectName(QStringLiteral("qOrganiz"));
    QEvent failing(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&thrower, &failing));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    orv::app::setApplicationExceptionHandler({});

    EXPECT_EQ(messages, (QStringList{QStringLiteral("unguarded handler failed"),
                                     QStringLiteral("unguarded handler failed")}));
    ASSERT_EQ(keys.size(), 2);
    EXPECT_TRUE(keys[0].endsWith(QStringLiteral("/qOrganiz"))) << keys[0].toStdString();
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
