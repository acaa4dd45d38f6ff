/*
 * A folder-picking dialog whose line edit carries a trailing folder-icon action that opens the
 * system folder chooser; the edit is refilled from the ULMEX setting each time the dialog shows,
 * and the caller reads the edit afterwards.
 */
#include "shell/Tfulmexload.h"

#include "platform/settings/SettingsIni.h"
#include "ui_Tfulmexload.h"

#include <QFileDialog>
#include <QStyle>

Tfulmexload::Tfulmexload(orv::SettingsIni& settings, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Tfulmexload>()), settings_(settings) {
    ui->setupUi(this);
    QAction* browseAction = ui->DirectoryEdit1->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                          QLineEdit::TrailingPosition);
    browseAction->setToolTip(QStringLiteral("Выбрать папку"));
    connect(browseAction, &QAction::triggered, this, &Tfulmexload::browse);
}

Tfulmexload::~Tfulmexload() = default;

QLineEdit* Tfulmexload::DirectoryEdit1() const {
    return ui->DirectoryEdit1;
}

void Tfulmexload::showEvent(QShowEvent* event) {
    // Read on every show rather than once in the constructor, so each opening starts from the
    // stored folder, not the text left by the last one.
    ui->DirectoryEdit1->setText(settings_.readString(orv::cfg::Decl::ULMEX));
    QDialog::showEvent(event);
}

void Tfulmexload::browse() {
    // The edit's current text is the starting folder; an empty result, as on Cancel, leaves the
    // edit unchanged.
    const QString dir = QFileDialog::getExistingDirectory(this, windowTitle(), ui->DirectoryEdit1->text());
    if (!dir.isEmpty()) ui->DirectoryEdit1->setText(dir);
}
