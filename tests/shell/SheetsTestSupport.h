/*
 * A gtest fixture that builds a TfSheets main window on an ORV.ini inside a temporary folder,
 * which the ORV_CONFIG_DIR variable points to, with the error log switched off. SetUp sends
 * application exceptions and plain messages into `errors`. makeWindow replaces the what's-new
 * display and the confirmation prompt with stubs, so no dialog blocks a test. showWindow,
 * recordCommands and clickResult all dereference `window`, so a test calls makeWindow before any
 * of them. TearDown destroys the window before it puts back the previous handler, sink and
 * environment value.
 */
#pragma once
// A main window on a settings folder of its own, with every command of the binding tables
// recording its name when it runs.

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/settings/SettingsIni.h"
#include "shell/TfSheets.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

class SheetsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Saved so that TearDown can restore the caller's value once the test ends.
        savedConfig = qgetenv("ORV_CONFIG_DIR");
        qputenv("ORV_CONFIG_DIR", dir.path().toUtf8());
        settings = std::make_unique<orv::SettingsIni>(QDir(dir.path()).filePath(QStringLiteral("ORV.ini")));
        // With ErrorLog off, windows built on these settings keep no error log file in the
        // temporary folder.
        settings->writeBool(QStringLiteral("Settings"), QStringLiteral("ErrorLog"), false);
        previousHandler = orv::app::setApplicationExceptionHandler(
            [this](const orv::app::ErrorSender&, std::exception_ptr e) {
                errors << orv::app::rawMessage(e);
            });
        previousSink = orv::app::setPlainMessageSink([this](const QString& text) { errors << text; });
    }
    void TearDown() override {
        // The window goes first, while the handler and sink that capture `this` are still
        // installed.
        window.reset();
        orv::app::setApplicationExceptionHandler(previousHandler);
        orv::app::setPlainMessageSink(previousSink);
        qputenv("ORV_CONFIG_DIR", savedConfig);
    }

    TfSheets& makeWindow() {
        window = std::make_unique<TfSheets>(*settings);
        window->showWhatsNew = [] {};
        // Counts each question and records its text and focus. It answers with confirmAnswer,
        // which a test sets beforehand to choose yes or no.
        window->askConfirmation = [this](const QString& what, bool okFocused) {
            ++questions;
            askedWhat = what;
            askedOkFocused = okFocused;
            return confirmAnswer;
        };
        return *window;
    }
    void showWindow() {
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Every named command records its name when it runs.
    void recordCommands(const QStringList& handlers) {
        for (const QString& h : handlers)
            window->setCommand(h, [this, h] { ran << h; });
    }
    // What a click on a common button ran (empty: nothing).
    QString clickResult(TfSheets::CommonButton button) {
        ran.clear();
        window->commonButton(button)->click();
        // For example, a click whose commands "a" and "b" both run gives "a,b"; a click that runs
        // none gives a null QString.
        return ran.isEmpty() ? QString() : ran.join(QLatin1Char(','));
    }

    QTemporaryDir dir;
    QByteArray savedConfig;
    std::unique_ptr<orv::SettingsIni> settings;
    std::unique_ptr<TfSheets> window;
    QStringList ran;
    QStringList errors;
    int questions = 0;
    bool confirmAnswer = true;
    QString askedWhat;           // what the last confirmation said
    bool askedOkFocused = false; // whether it focused OK
    orv::app::ExceptionHandler previousHandler;
    orv::app::PlainMessageSink previousSink;
};
