#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tfulmexload;
}
namespace orv {
class SettingsIni;
}
class QLineEdit;

// The folder dialog of the ULMEX batch load. On show it offers the folder of Decl\ULMEX;
// the caller reads the chosen folder from DirectoryEdit1 after OK.
class Tfulmexload : public QDialog {
    Q_OBJECT
public:
    explicit Tfulmexload(orv::SettingsIni& settings, QWidget* parent = nullptr);
    ~Tfulmexload() override;

    QLineEdit* DirectoryEdit1() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void browse();

    std::unique_ptr<Ui::Tfulmexload> ui;
    orv::SettingsIni& settings_;
};
