/*
 * Builds the main window's command surfaces: three toolbars, the menu bar, the record pop-up
 * menus, the filter drop-downs and a list of window actions. Every command item is made by
 * addCommand, which files the action under its handler name in commandActions_, connects it to
 * runCommand and enables it only if commands_ already holds that handler at that moment. Menus are
 * found again by object name through menuNamed, so the order of building matters. buildMenus
 * attaches the find drop-down to siFind_ and so needs buildToolbars first. buildFilters fills the
 * empty filter submenus that buildMenus created, so it runs after it.
 */
#include "shell/TfSheets.h"
#include "ui_TfSheets.h"

#include "app/dm/NavigationCombos.h"
#include "shell/SheetsFilters.h"
#include "shell/TFileToolbar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

using namespace orv::app;

namespace {

// A quick-search combo: it keeps the width it is given whatever the names it lists, and its
// drop-down list is as wide as the longest of them, within the screen.
class LookupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Widens only the drop-down list, never the combo, then lets the base class place it and
    // shifts it left if it runs off the screen.
    void showPopup() override {
        // Called before anything is measured, so the width below is taken from the items as they
        // stand after this call.
        orv::dm::NavigationCombos::beforePopup(this);
        const QFontMetrics metrics = view()->fontMetrics();
        int widest = 0;
        // Measures each item in the view's font; with no items, widest stays 0 and the list gets
        // only the frame, scroll bar and margin width.
        for (int i = 0; i < count(); ++i)
            widest = qMax(widest, metrics.horizontalAdvance(itemText(i)));
        // A combo not yet on any screen gets an invalid QRect, which turns off both the clamp to
        // the screen width and the later move.
        const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
        // Example: widest text 300 px, frame 1 px, scroll bar 16 px, average character 7 px gives
        // 300 + 2 + 16 + 14 = 332 px, cut down to the screen's width when that is narrower.
        int wanted = widest + 2 * view()->frameWidth() + view()->verticalScrollBar()->sizeHint().width() +
                     metrics.averageCharWidth() * 2;
        if (screenArea.isValid()) wanted = qMin(wanted, screenArea.width());
        // The view's own frame is taken back off, since it is counted in the 332 above (332 − 2 =
        // 330); qMax keeps a tiny screen from producing a negative width.
        view()->setMinimumWidth(qMax(0, wanted - 2 * view()->frameWidth()));
        // The base class sizes and places the popup; the correction below can only be made after
        // it has a geometry.
        QComboBox::showPopup();
        // A list wider than the combo may reach past the screen's right edge: it moves left.
        QWidget* popup = view()->window();
        // The popup != window() test keeps this from moving the main window itself if the view is
        // not in a separate popup window. Example: a screen spanning x 0..1919 and a 400 px popup
        // whose right edge is past 1919 is moved to x = 1520, so it ends at 1919; qMax stops a
        // popup wider than the screen from starting left of it.
        if (screenArea.isValid() && popup != window() && popup->geometry().right() > screenArea.right())
            popup->move(qMax(screenArea.left(), screenArea.right() - popup->width() + 1), popup->y());
    }
};

} // namespace

// The main window's toolbars, menus, pop-up menus, filter drop-downs and action list.

// The three built-in toolbars are file toolbars like the user's own, so the customising dialog
// and the toolbar pop-up list them and can hide and show them; not being "tbU..." toolbars, they
// take no dropped commands and cannot be renamed or deleted.
void TfSheets::buildToolbars() {
    // tbButtons_ holds the common record buttons; Add, Edit, Delete, Refresh and Print all go
    // through clickCommon, so what they do depends on the current page.
    tbButtons_ = new TFileToolbar(this);
    tbButtons_->setWindowTitle(QStringLiteral("Основные"));
    tbButtons_->setObjectName(QStringLiteral("tbButtons"));
    // A style's icon is read from its image files each time it is asked for: one read per picture.
    QHash<int, QIcon> icons;
    // Each button is parented to the toolbar and added as a widget, with its caption used both as
    // text and as tooltip.
    auto button = [this, &icons](const char* name, const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(tbButtons_);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(caption);
        // Looks the icon up by its StandardPixmap number first; siFind reuses the
        // SP_FileDialogContentsView icon that siFilt loaded just before it.
        auto known = icons.constFind(int(icon));
        if (known == icons.constEnd()) known = icons.insert(int(icon), style()->standardIcon(icon));
        b->setIcon(*known);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        tbButtons_->addWidget(b);
        return b;
    };
    siRef_ = button("siRef", QStringLiteral("Обновить"), QStyle::SP_BrowserReload);
    siDel_ = button("siDel", QStringLiteral("Удалить"), QStyle::SP_DialogDiscardButton);
    siAdd_ = button("siAdd", QStringLiteral("Добавить"), QStyle::SP_FileDialogNewFolder);
    siEdit_ = button("siEdit", QStringLiteral("Редактировать"), QStyle::SP_FileDialogDetailedView);
    tbButtons_->addSeparator();
    siFilt_ = button("siFilt", QStringLiteral("Фильтр"), QStyle::SP_FileDialogContentsView);
    // InstantPopup makes a click open the button's menu at once rather than emit clicked; siFilt
    // and siFind have no clicked connection below and act only through their menus.
    siFilt_->setPopupMode(QToolButton::InstantPopup);
    siFind_ = button("siFind", QStringLiteral("Поиск"), QStyle::SP_FileDialogContentsView);
    siFind_->setPopupMode(QToolButton::InstantPopup);
    siPrint_ = button("siPrint", QStringLiteral("Печать"), QStyle::SP_DialogSaveButton);
    // Only these five buttons are wired here; the shared CommonButton value lets one handler serve
    // every page.
    connect(siAdd_, &QToolButton::clicked, this, [this] { clickCommon(CommonButton::Add); });
    connect(siEdit_, &QToolButton::clicked, this, [this] { clickCommon(CommonButton::Edit); });
    connect(siDel_, &QToolButton::clicked, this, [this] { clickCommon(CommonButton::Del); });
    connect(siRef_, &QToolButton::clicked, this, [this] { clickCommon(CommonButton::Ref); });
    connect(siPrint_, &QToolButton::clicked, this, [this] { clickCommon(CommonButton::Print); });
    addToolBar(Qt::TopToolBarArea, tbButtons_);

    // The three quick-search combos sit in their own toolbar so it can be hidden separately.
    tbLookups_ = new TFileToolbar(this);
    tbLookups_->setWindowTitle(QStringLiteral("Быстрый поиск"));
    tbLookups_->setObjectName(QStringLiteral("tbLookups"));
    // names, hints and widths are parallel arrays read by the same level index 0..2; the
    // organisation combo is the wide one at 260 px.
    const char* names[] = {"LookupOrganiz", "LookupDogovor", "LookupUchcard"};
    const QString hints[] = {QStringLiteral("Организации"), QStringLiteral("Договоры"),
                             QStringLiteral("Учетные карточки")};
    const int widths[] = {260, 120, 120};
    for (int level = 0; level < 3; ++level) {
        auto* combo = new LookupCombo(tbLookups_);
        combo->setObjectName(QString::fromLatin1(names[level]));
        combo->setToolTip(hints[level]);
        combo->setMaxVisibleItems(8);
        // Editable for typing a search, but NoInsert keeps typed text from being added to the list
        // of names.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // This size policy together with the minimum width keeps the combo at its given width
        // however long its items are; the wide list comes from LookupCombo::showPopup.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumWidth(widths[level]);
        // lookups_ has one slot per level, so the loop count must match it.
        lookups_[level] = combo;
        tbLookups_->addWidget(combo);
    }
    addToolBar(Qt::TopToolBarArea, tbLookups_);

    // The page toolbar switches pages in light mode; its tags start at 1, matching
    // lightPageClick(page + 1) used for keyboard page changes.
    ftb392_ = new TFileToolbar(this);
    ftb392_->setWindowTitle(QStringLiteral("Страницы"));
    ftb392_->setObjectName(QStringLiteral("ftb392"));
    const char* captions[] = {"Организации", "Договоры", "Уч. карточки", "ГТД"};
    const char* pageHints[] = {"Страница организаций", "Страница договоров", "Страница Учетных карточек",
                               "Страница ГТД-платежей"};
    for (int tag = 1; tag <= 4; ++tag) {
        QAction* a = ftb392_->addAction(QString::fromUtf8(captions[tag - 1]));
        a->setObjectName(QStringLiteral("tb392Page%1").arg(tag));
        a->setToolTip(QString::fromUtf8(pageHints[tag - 1]));
        // The tag is stored on the action as well, so other code can read which page an action
        // stands for.
        a->setProperty("tag", tag);
        // guarded wraps the call with the action as the error sender, so a failure while changing
        // page is reported instead of leaving the slot.
        connect(a, &QAction::triggered, this, guarded(a, [this, tag] { lightPageClick(tag); }));
    }
    addToolBar(Qt::TopToolBarArea, ftb392_);
    // Built and registered like the others but hidden at start, so it stays out of sight unless
    // something shows it.
    ftb392_->hide();
}

// The action is owned by its menu, or by the window when menu is null (as for the action list).
QAction* TfSheets::addCommand(QMenu* menu, const QString& name, const QString& caption,
                              const QString& handler, const QKeySequence& shortcut) {
    auto* a = new QAction(caption, menu ? static_cast<QObject*>(menu) : this);
    a->setObjectName(name);
    // An empty key sequence leaves the action with no shortcut rather than clearing one.
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    if (menu) menu->addAction(a);
    // Several actions may share one handler (main-menu item, pop-up item, action-list entry); each
    // is appended, so commandActions_ maps a handler to all of them.
    if (!handler.isEmpty()) {
        commandActions_[handler].append(a);
        // The action itself is passed as the sender, so the handler can read properties such as
        // its tag.
        connect(a, &QAction::triggered, this, [this, handler, a] { runCommand(handler, a); });
    }
    // The enabled state is set once here. An empty handler, or one not yet in commands_, gives a
    // disabled item; for example "mnRepCredit" with handler "" is created disabled.
    a->setEnabled(!handler.isEmpty() && commands_.contains(handler));
    return a;
}

// With no parent the menu goes onto the menu bar; the order of calls is the order of the bar's
// menus.
QMenu* TfSheets::addSubmenu(QMenu* parent, const QString& name, const QString& caption) {
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name);
    // The menu action gets the same name, because the menu bar and parent menus list actions, not
    // menus; the keyboard code matches menu-bar actions to pages by this objectName.
    m->menuAction()->setObjectName(name);
    return m;
}

// Adds the four record commands: add, edit, delete and refresh.
void TfSheets::addRecordItems(QMenu* menu, const QString& prefix, const QString& refHandler, bool popup) {
    // Pop-up items carry the keys Ins, Enter, Del and Ctrl+R; main-menu items none.
    const QString base = popup ? QString(prefix).replace(0, 2, QStringLiteral("pm")) : prefix;
    addCommand(menu, base + "Add", QStringLiteral("Добавить"), prefix + "AddClick",
               popup ? QKeySequence(Qt::Key_Insert) : QKeySequence());
    addCommand(menu, base + "Edit", QStringLiteral("Редактировать"), prefix + "EditClick",
               popup ? QKeySequence(Qt::Key_Return) : QKeySequence());
    addCommand(menu, base + "Del", QStringLiteral("Удалить"), prefix + "DelClick",
               popup ? QKeySequence(Qt::Key_Delete) : QKeySequence());
    // Refresh takes its own handler, since refresh handler names do not follow the prefix
    // (mnOrganiz refreshes through "pmOrganizRefClick").
    addCommand(menu, base + "Ref", QStringLiteral("Обновить"), refHandler,
               popup ? QKeySequence(Qt::CTRL | Qt::Key_R) : QKeySequence());
}

// The helpers turn Latin-1 names and handlers and UTF-8 captions into QString.
void TfSheets::buildMenus() {
    auto item = [this](QMenu* m, const char* name, const char* caption, const char* handler,
                       const QKeySequence& key = {}) {
        return addCommand(m, QString::fromLatin1(name), QString::fromUtf8(caption),
                          QString::fromLatin1(handler), key);
    };
    auto sub = [this](QMenu* parent, const char* name, const char* caption) {
        return addSubmenu(parent, QString::fromLatin1(name), QString::fromUtf8(caption));
    };
    // Every report item uses the PrintReports handler with a tag; tags are not numbered in menu
    // order.
    auto report = [&](QMenu* m, const char* name, const char* caption, int tag) {
        QAction* a = item(m, name, caption, "PrintReports");
        a->setProperty("tag", tag);
        return a;
    };

    // Created first, so this is the bar's first menu, the one the F10 handler lights as it walks
    // the bar's actions in order.
    QMenu* system = sub(nullptr, "mnSystem", "Система");
    item(system, "mnSystemBlanks", "Бланки", "mnSystemBlanksClick");
    item(system, "mnSystemArchiveUC", "Архив УК", "mnSystemArchiveUCClick");
    item(system, "mnSystemTBData", "Данные о ТБ", "mnSystemTBDataClick");
    item(system, "mnLicense", "Сведения для НСИ", "mnLicenseClick");
    item(system, "mnSystemKursView", "Курсы валют", "mnSystemKursViewClick");
    item(system, "mnSystemTranspGraph", "Отчет по ТС", "SystemTranspGraphClick");
    system->addSeparator();
    item(system, "mnSystemExit", "Выход", "mnSystemExitClick");

    // Organisations.
    QMenu* org = sub(nullptr, "mnOrganiz", "Организации");
    // Refresh of the organisation list goes through the pop-up's refresh handler.
    addRecordItems(org, "mnOrganiz", "pmOrganizRefClick", false);
    org->addSeparator();
    item(org, "mnOrganizFind", "Поиск по ИНН", "mnOrganizFindClick", QKeySequence(Qt::CTRL | Qt::Key_I));
    item(org, "mnOrganizPrint", "Печать", "mnOrganizPrintClick");
    item(org, "mnOrganizMerge", "Слияние", "mnOrganizMergeClick");
    QMenu* orgDel = sub(org, "mnOrganizDelete", "Полное удаление");
    item(orgDel, "mnOrganizDeleteOne", "Текущей организации", "mnOrganizDeleteOneClick");
    item(orgDel, "mnOrganizDeleteMany", "Старых организаций", "mnOrganizDeleteManyClick");

    // Contracts.
    QMenu* dog = sub(nullptr, "mnDogovor", "Договоры");
    addRecordItems(dog, "mnDogovor", "pmDogovorRefClick", false);
    dog->addSeparator();
    QMenu* dogFind = sub(dog, "mnDogovorFind", "Поиск");
    item(dogFind, "mnDogovorFindNum", "По номеру договора", "mnDogovorFindNumClick",
         QKeySequence(Qt::CTRL | Qt::Key_D));
    // Created empty; buildFilters later finds it by name and puts the filter choices into it.
    sub(dog, "mnDogovorFilter", "Фильтр");
    item(dog, "mnDogovorPrint", "Печать", "mnDogovorPrintClick");
    item(dog, "mnDogovorMerge", "Слияние", "mnDogovorMergeClick");

    // Accounting cards.
    QMenu* uc = sub(nullptr, "mnUchCard", "Учетные карточки");
    addRecordItems(uc, "mnUchCard", "pmUchCardRefClick", false);
    uc->addSeparator();
    addRecordItems(sub(uc, "mnTovUchCard", "Товары"), "mnTovUchCard", "pmTovUchCardRefClick", false);
    addRecordItems(sub(uc, "mnDocUchCard", "Документы"), "mnDocUchCard", "mnDocUchCardRefClick", false);
    QMenu* ucFind = sub(uc, "mnUchCardFind", "Поиск");
    item(ucFind, "mnUchCardFindNumUC", "По номеру УК", "mnUchCardFindNumUCClick",
         QKeySequence(Qt::CTRL | Qt::Key_N));
    item(ucFind, "mnUchCardFindNumGTD", "По номеру ГТД", "mnUchCardFindNumGTDClick");
    item(ucFind, "mnUchCardFindSurname", "По ответственному", "mnUchCardFindSurnameClick");
    item(ucFind, "mnUchCardFindWithoutGTD", "УК без ГТД", "mnUchCardFindWithoutGTDClick");
    item(ucFind, "mnUchCardFindCodes", "По кодам", "mnUchCardFindCodesClick",
         QKeySequence(Qt::CTRL | Qt::Key_K));
    sub(uc, "mnUchCardFilter", "Фильтр");
    item(uc, "mnUchCardPrint", "Печать", "mnUchCardPrintClick");
    uc->addSeparator();
    // These items keep the names and handlers they have, taken as they stand.
    item(uc, "N36", "Кодирование", "N36Click");
    item(uc, "N39", "Редактирование кодов", "N39Click");
    item(uc, "N37", "Загрузка манифеста", "N37Click");
    item(uc, "N38", "Печать протокола", "N38Click");

    // Declarations and payments.
    QMenu* pay = sub(nullptr, "mnPay", "ГТД-Платежи");
    QMenu* gtd = sub(pay, "mnGTD", "ГТД");
    addRecordItems(gtd, "mnGTD", "mnGTDRefClick", false);
    gtd->addSeparator();
    QMenu* gtdFind = sub(gtd, "mnGTDFind", "Поиск");
    item(gtdFind, "mnGTDFindGTD", "По номеру ГТД", "mnGTDFindGTDClick", QKeySequence(Qt::CTRL | Qt::Key_G));
    item(gtdFind, "mnGTDFindGTDBF", "Невыставленные", "mnGTDFindGTDBFClick");
    item(gtdFind, "mnGTDFindGTDOut", "Выпущенные", "mnGTDFindGTDOutClick");
    item(gtdFind, "mnGTDFindCurClient", "Все ГТД текущего клиента", "mnGTDFindCurClientClick");
    item(gtd, "mnGTDFindAll", "Показать все ГТД", "mnGTDFindAllClick");
    item(gtd, "mnGTDFindWithoutTov", "Контроль заполнения", "mnGTDFindWithoutTovClick");
    sub(gtd, "mnGTDFilter", "Фильтр");
    item(gtd, "mnGTDPrint", "Печать", "mnGTDPrintClick");
    item(gtd, "mnGTDBlank", "Бланки", "mnGTDBlankClick");
    item(gtd, "mnGTDPacketDel", "Пакетное удаление", "mnGTDPacketDelClick");
    QMenu* rub = sub(pay, "mnPayRub", "Рублевые");
    addRecordItems(rub, "mnPayRub", "pmPayRubRefClick", false);
    item(rub, "mnPayRubPeni", "Пени и доплата", "mnPayRubPeniClick");
    QMenu* val = sub(pay, "mnPayVal", "Валютные");
    addRecordItems(val, "mnPayVal", "pmPayValRefClick", false);
    item(val, "mnPayValPeni", "Пени и доплата", "mnPayValPeniClick");
    QMenu* tov = sub(pay, "mnGTDTov", "Товары");
    addRecordItems(tov, "mnGTDTov", "mnGTDTovRefClick", false);
    item(tov, "mnGTDTovLoad", "Считать из Мирдекса", "mnGTDTovLoadClick");
    item(tov, "mnGTDTovPrint", "Печать", "mnGTDTovPrintClick");
    pay->addSeparator();
    QMenu* load = sub(pay, "mnGTDLoad", "Загрузка ГТД");
    item(load, "mnGTDDecl", "Считать из Мирдекса", "mnGTDDeclClick");
    item(load, "mnGTDULMEX", "Считать из УЛМЕКС", "mnGTDULMEXClick");
    item(load, "mnGTDXML", "Считать из XML", "pmGTDXMLClick");
    item(load, "mnGTDDeclPacked", "Пакетная загрузка из Мирдекса", "mnGTDDeclPackedClick");
    item(load, "mnGTDULMEXPacked", "Пакетная загрузка из УЛМЕКС", "mnGTDULMEXPackedClick");
    item(load, "mnXMLDeclPacked", "Пакетная загрузка из XML", "mnXMLDeclPackedClick");
    // A hidden item is still built, registered under its handler and enabled if that handler
    // exists.
    item(load, "mnGTDAutoDecl", "Автоматическая загрузка", "mnGTDAutoDeclClick")->setVisible(false);
    item(load, "miUpdateGTDAkt", "Загрузить акты", "miUpdateGTDAktClick");
    QMenu* kts = sub(pay, "mnKTS", "КТС");
    item(kts, "mnKTSDecl", "Из Мирдекса", "mnKTSDeclClick")->setVisible(false);
    item(kts, "mnKTSULMEX", "Из УЛМЕКС", "mnKTSULMEXClick");
    item(kts, "mnKTSULMEXPacked", "Пакетная загрузка из УЛМЕКС", "mnKTSULMEXPackedClick");
    QMenu* dkd = sub(pay, "mnDKD", "ДКД");
    // Hiding the menu action hides the whole submenu on its parent while its items stay
    // registered.
    dkd->menuAction()->setVisible(false);
    item(dkd, "mnDKDDecl", "Пакетная загрузка из Мирдекса", "mnDKDDeclClick");
    item(dkd, "N35", "Пакетное обновление из Мирдекса", "N35Click");
    QMenu* tpo = sub(pay, "mnTPOLoad", "Загрузка ТПО");
    item(tpo, "N31", "Считать из ТПО", "N31Click");
    item(tpo, "N22", "Пакетная загрузка из ТПО", "N23Click");
    item(tpo, "N32", "Пакетная загрузка из формата ТПО-Т", "N32Click");

    // Commission, storage services.
    addRecordItems(sub(nullptr, "mnComiss", "Комисс. вознагр."), "mnComiss", "mnComissRefClick", false);
    QMenu* stor = sub(nullptr, "mnStorOrg", "Услуги стор.орг.");
    addRecordItems(stor, "mnStorOrg", "mnStorOrgRefClick", false);
    item(stor, "mnStorOrgPrint", "Печать", "mnStorOrgPrintClick");

    // Customs.
    QMenu* tam = sub(nullptr, "mnPPZP", "Таможня");
    QMenu* ppm = sub(tam, "mnPP", "Платежные поручения");
    addRecordItems(ppm, "mnPP", "pmPPRefClick", false);
    sub(ppm, "mnPPFilter", "Фильтр");
    item(ppm, "mnPPPrint", "Печать", "mnPPPrintClick");
    item(ppm, "mnPPRecalc", "Пересчитать", "mnPPRecalcClick")->setVisible(false);
    QMenu* zpm = sub(tam, "mnZP", "Заявления на перевод");
    addRecordItems(zpm, "mnZP", "pmZPRefClick", false);
    sub(zpm, "mnZPFilter", "Фильтр");
    item(zpm, "mnZPPrint", "Печать", "mnZPPrintClick");
    // Unlike the other hidden items, this one is kept in a member, so it can be reached without a
    // lookup by name.
    mnZPRecalc_ = item(zpm, "mnZPRecalc", "Пересчитать", "mnZPRecalcClick");
    mnZPRecalc_->setVisible(false);

    // Virtual account.
    QMenu* vb = sub(nullptr, "mnVirtBill", "Виртуальный счет");
    QMenu* debit = sub(vb, "mnVirtBillDebit", "Дебет");
    addRecordItems(debit, "mnVirtBillDebit", "mnVirtBillDebitRefClick", false);
    sub(debit, "mnVirtBillDebitFilter", "Фильтр");
    item(debit, "mnVirtBillDebitPrint", "Печать", "mnVirtBillDebitPrintClick");
    QMenu* credit = sub(vb, "mnVirtBillCredit", "Кредит");
    addRecordItems(credit, "mnVirtBillCredit", "mnVirtBillCreditRefClick", false);
    sub(credit, "mnVirtBillCreditFilter", "Фильтр");
    item(credit, "mnVirtBillCreditPrint", "Печать", "mnVirtBillCreditPrintClick");
    QMenu* vbFind = sub(vb, "mnVirtBillFind", "Поиск");
    item(vbFind, "mnVirtBillFindCandidat", "Кандидаты", "mnVirtBillFindCandidatClick");
    item(vb, "mnVirtBillRecalc", "Пересчитать", "mnVirtBillRecalcClick");

    // Reports: one handler, the item's tag chooses the report.
    QMenu* reps = sub(nullptr, "mnReports", "Отчеты");
    QMenu* repPay = sub(reps, "mnRepPays", "Платежи");
    QMenu* repVB = sub(repPay, "mnRepVB", "Виртуальные счета");
    report(repVB, "mnRepVBAll", "Все", 20);
    report(repVB, "mnRepVBDebtors", "Должники", 21);
    report(repVB, "mnRepVBAdvances", "Авансы", 22);
    report(repPay, "mnRepPPUse", "Списание с П/П", 23);
    report(repPay, "mnRepPPUseDetail", "Списание с П/П (детали)", 24);
    report(repPay, "mnRepZPUse", "Списание с З/П", 25);
    report(repPay, "mnRepZPUseDetail", "Списание с З/П (детали)", 26);
    report(repPay, "mnRepDebit", "Дебет за период", 27);
    // No handler, so this item is created disabled and not connected; it only carries a tag and
    // stays hidden.
    QAction* creditPeriod = item(repPay, "mnRepCredit", "Кредит за период", "");
    creditPeriod->setProperty("tag", 30);
    creditPeriod->setVisible(false);
    report(repPay, "mnRepUnpayedBF", "Неоплаченные сч-факт", 28);
    report(repPay, "mnRepOrgRealiz", "Реализация по орг-ям", 29);
    report(repPay, "mnRepDeclFIO", "Декларирование", 31);
    QMenu* rep392 = sub(reps, "mnRep392", "Приказ № 392");
    QMenu* pril7 = sub(rep392, "mnRep392Pril7", "Реестр договоров");
    report(pril7, "mnRep392Pril7Cur", "Действующие", 10);
    report(pril7, "mnRep392Pril7Period", "За период", 11);
    report(pril7, "mnRep392Pril7PeriodINN", "За период вкл.ИНН и код ТНВЕД", 166);
    report(rep392, "mnRep392Pril6", "Учет операций там. оформления", 12);
    report(rep392, "mnRep392Pril81", "Отчет об операциях (по типу ГТД)", 13);
    report(rep392, "mnRep392Pril82", "Отчет об операциях (по группе товаров)", 14);
    report(rep392, "mnRep392Pril83", "Отчет об операциях (по виду транспорта)", 15);
    report(rep392, "mnRep392SZTUYear", "Годовой отчет в СЗТУ", 32);
    report(rep392, "mnRep392Sverka", "Сверка с таможней", 33);
    report(rep392, "mnRep392Year", "Годовой отчет", 34);
    QMenu* repBlank = sub(reps, "mnRepBlanks", "Бланки");
    report(repBlank, "mnRepBlankUse", "Использование за период", 5);
    report(repBlank, "mnRepBlankFree", "Свободные", 6);
    report(repBlank, "mnRepBlankBad", "Испорченные", 7);
    QMenu* repOut = sub(reps, "mnRepOut", "Выпуск");
    report(repOut, "mnRepOutGTD", "Выпущенные ГТД", 1);
    report(repOut, "mnRepNotOutGTD", "Невыпущенные ГТД", 2);
    report(repOut, "mnRepOutUC", "Выпущенные УК", 3);
    report(repOut, "mnRepNotOutUC", "Невыпущенные УК", 4);
    report(repOut, "mnRepOutGTDCodes", "ГТД с кодами УК", 30);
    QMenu* rep2636 = sub(reps, "mnReport2636", "Приказ № 2636");
    // This item has its own handler but still carries a tag, which the handler can read from the
    // sending action.
    item(rep2636, "mnReport2636TamPredst", "Отчет таможенного представителя", "mnReport2636TamPredstClick")
        ->setProperty("tag", 1);
    // No handler, so both of these items are created disabled and never run anything.
    QAction* tranzit = item(rep2636, "mnReport2636Tranzit", "Отчет таможенного перевозчика", "");
    tranzit->setProperty("tag", 2);
    QAction* besposhl = item(rep2636, "mnReport2636Besposhl", "Отчет магазина беспошлинной торовли", "");
    besposhl->setProperty("tag", 3);

    // Settings and environment.
    QMenu* settings = sub(nullptr, "mnSettings", "Настройки");
    item(settings, "mnCommonIni", "Параметры...", "mnCommonIniClick");
    // The toolbar-customising command is a plain handler, so it can also be disabled like any
    // other item.
    item(settings, "mnToolbars", "Панели инструментов", "CallCustomizeDialog");
    QMenu* envir = sub(settings, "mnEnvir", "Среда");
    item(envir, "mnEnvirSave", "Сохранить", "mnEnvirSaveClick");
    item(envir, "mnEnvirRestore", "Восстановить", "mnEnvirRestoreClick");

    QMenu* help = sub(nullptr, "mnHelp", "Помощь");
    item(help, "mnHelpContents", "Содержание", "mnHelpContentsClick");
    item(help, "mnHelpWhatsNew", "Что новенького", "mnHelpWhatsNewClick");
    item(help, "mnHelpAbout", "О программе", "mnHelpAboutClick");

    // The find button's drop-down.
    QMenu* find = new QMenu(this);
    find->setObjectName(QStringLiteral("pmFind"));
    // Items here reuse the main-menu find handlers, so both items are filed under the same handler
    // in commandActions_.
    item(find, "pmFindOrganiz", "Поиск по ИНН ", "mnOrganizFindClick");
    item(find, "pmFindDogovor", "Поиск договора", "mnDogovorFindNumClick");
    QMenu* findUC = sub(find, "pmFindUchcard", "Поиск УК");
    item(findUC, "pmFindUchcardNum", "По номеру", "mnUchCardFindNumUCClick");
    item(findUC, "pmFindUchcardCodes", "По кодам", "mnUchCardFindCodesClick");
    // Ctrl+G belongs to the declaration find of the main menu; here it is only shown.
    QAction* findGtd = item(find, "pmFindGTD", "Поиск ГТД", "mnUchCardFindNumGTDClick");
    // Two window-wide actions with the same key would be ambiguous in Qt and neither would fire;
    // WidgetShortcut keeps this copy from competing with the main menu's Ctrl+G.
    findGtd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    findGtd->setShortcutContext(Qt::WidgetShortcut);
    // siFind_ must already exist, which is why the toolbars are built before the menus.
    siFind_->setMenu(find);
}

// Builds one record pop-up per table row, each with the same four keyed commands, then adds extra
// items to three of them.
void TfSheets::buildPopups() {
    struct Popup {
        const char* name;
        const char* prefix;
        const char* ref;
    };
    // name and prefix are separate columns because the pop-up name does not always follow the
    // prefix ("pmPayStOrg" uses "mnStorOrg"), and refresh handlers follow no single rule.
    const Popup popups[] = {{"pmOrganiz", "mnOrganiz", "pmOrganizRefClick"},
                            {"pmDogovor", "mnDogovor", "pmDogovorRefClick"},
                            {"pmUchCard", "mnUchCard", "pmUchCardRefClick"},
                            {"pmTovUchCard", "mnTovUchCard", "pmTovUchCardRefClick"},
                            {"pmDocUchCard", "mnDocUchCard", "mnDocUchCardRefClick"},
                            {"pmGTD", "mnGTD", "mnGTDRefClick"},
                            {"pmPayRub", "mnPayRub", "pmPayRubRefClick"},
                            {"pmPayVal", "mnPayVal", "pmPayValRefClick"},
                            {"pmGTDTov", "mnGTDTov", "mnGTDTovRefClick"},
                            {"pmComiss", "mnComiss", "mnComissRefClick"},
                            {"pmPayStOrg", "mnStorOrg", "mnStorOrgRefClick"},
                            {"pmPP", "mnPP", "pmPPRefClick"},
                            {"pmZP", "mnZP", "pmZPRefClick"},
                            {"pmVirtBillDebit", "mnVirtBillDebit", "mnVirtBillDebitRefClick"},
                            {"pmVirtBillCredit", "mnVirtBillCredit", "mnVirtBillCreditRefClick"}};
    for (const Popup& p : popups) {
        auto* menu = new QMenu(this);
        const QString name = QString::fromLatin1(p.name);
        menu->setObjectName(name);
        // The items are named after the menu: pmOrganizAdd, pmOrganizEdit, ...
        const QString prefix = QString::fromLatin1(p.prefix);
        // The handlers are the same as the main menu's record items, so both items run the same
        // command and are filed together.
        addCommand(menu, name + "Add", QStringLiteral("Добавить"), prefix + "AddClick",
                   QKeySequence(Qt::Key_Insert));
        addCommand(menu, name + "Edit", QStringLiteral("Редактировать"), prefix + "EditClick",
                   QKeySequence(Qt::Key_Return));
        addCommand(menu, name + "Del", QStringLiteral("Удалить"), prefix + "DelClick",
                   QKeySequence(Qt::Key_Delete));
        addCommand(menu, name + "Ref", QStringLiteral("Обновить"), QString::fromLatin1(p.ref),
                   QKeySequence(Qt::CTRL | Qt::Key_R));
    }
    // These lookups expect the pop-ups built by the loop above; each gets a separator, then its
    // extra items.
    QMenu* gtd = menuNamed(QStringLiteral("pmGTD"));
    gtd->addSeparator();
    addCommand(gtd, "pmGTDBlank", QStringLiteral("Бланки"), "mnGTDBlankClick");
    addCommand(gtd, "pmGTDDecl", QStringLiteral("Считать из Мирдекса"), "mnGTDDeclClick");
    addCommand(gtd, "pmGTDULMEX", QStringLiteral("Считать из УЛМЕКС"), "mnGTDULMEXClick");
    addCommand(gtd, "pmGTDXML", QStringLiteral("Считать из XML"), "pmGTDXMLClick");
    addCommand(gtd, "pmGTDTovLoad", QStringLiteral("Считать только товары"), "mnGTDTovLoadClick");
    QMenu* rub = menuNamed(QStringLiteral("pmPayRub"));
    rub->addSeparator();
    addCommand(rub, "pmPayRubPeni", QStringLiteral("Пени и доплата"), "mnPayRubPeniClick");
    addCommand(rub, "N33", QStringLiteral("Раскидать"), "N33Click");
    QMenu* val = menuNamed(QStringLiteral("pmPayVal"));
    val->addSeparator();
    addCommand(val, "pmPayValPeni", QStringLiteral("Пени и доплата"), "mnPayValPeniClick");
    addCommand(val, "N34", QStringLiteral("Раскидать"), "N34Click");

    // The small toolbar of the payments tab calls the rouble-payment commands.
    const QPair<QToolButton*, QString> paysButtons[] = {{ui_->sbGTDPaysAdd, "mnPayRubAddClick"},
                                                        {ui_->sbGTDPaysEdit, "mnPayRubEditClick"},
                                                        {ui_->sbGTDPaysDel, "mnPayRubDelClick"},
                                                        {ui_->sbGTDPaysRef, "pmPayRubRefClick"}};
    // button and handler are copied into plain locals because structured bindings cannot be
    // captured by a lambda before C++20.
    for (const auto& [button, handler] : paysButtons) {
        const QString h = handler;
        QToolButton* b = button;
        // The button is the sender given to runCommand, like the action in addCommand.
        connect(b, &QToolButton::clicked, this, [this, h, b] { runCommand(h, b); });
    }
    // The menu for this button is set at the end of buildFilters.
    ui_->sbGTDPaysFilt->setPopupMode(QToolButton::InstantPopup);
}

// Each filter group gets its own drop-down menu and, when listed in menus, a second copy of the
// same choices in its main-menu submenu. Each copy has its own QActionGroup, so choices are
// exclusive within each menu and both copies share handlers.
void TfSheets::buildFilters() {
    // The main-menu submenu of each drop-down (the payments filter has only its button).
    const QHash<QString, QString> menus = {{"pmddfltDogovor", "mnDogovorFilter"},
                                           {"pmddfltUchcard", "mnUchCardFilter"},
                                           {"pmddfltGTD", "mnGTDFilter"},
                                           {"pmddfltPP", "mnPPFilter"},
                                           {"pmddfltZP", "mnZPFilter"},
                                           {"pmddfltVirtBillDebit", "mnVirtBillDebitFilter"},
                                           {"pmddfltVirtBillCredit", "mnVirtBillCreditFilter"}};
    // The virtual-account filters have handlers of their own names.
    const QHash<QString, QStringList> handlers = {
        {"pmddfltVirtBillDebit",
         {"mnVirtBillDebitFltAllClick", "mnVirtBillDebitFltPPClick", "mnVirtBillDebitFltPKOClick"}},
        {"pmddfltVirtBillCredit",
         {"mnVirtBillCreditFiltUnpaidClick", "mnVirtBillCreditFiltAllClick",
          "mnVirtBillCreditFiltOrgAllClick"}}};

    // filterGroups gives the name of each drop-down, the captions of its choices and which of them
    // start checked.
    for (const FilterGroupDef& group : filterGroups()) {
        auto* dropDown = new QMenu(this);
        dropDown->setObjectName(group.dropDown);
        // A group not in menus gets only its drop-down; the null target is skipped in the loop
        // below.
        QMenu* menu = menus.contains(group.dropDown) ? menuNamed(menus.value(group.dropDown)) : nullptr;
        QList<QAction*> items;
        for (QMenu* target : {dropDown, menu}) {
            if (!target) continue;
            auto* exclusive = new QActionGroup(target);
            for (int i = 0; i < group.items.size(); ++i) {
                // Example: choice 2 of "pmddfltGTD" runs "pmddfltGTDItem2Click". The
                // virtual-account lists are read by the same index, so each must have at least as
                // many names as its group has choices.
                const QString handler = handlers.contains(group.dropDown)
                                            ? handlers.value(group.dropDown).at(i)
                                            : group.dropDown + QStringLiteral("Item%1Click").arg(i);
                // The handler is registered only if missing, so a command already registered under
                // that name is kept; registering before addCommand makes the item enabled.
                if (!commands_.contains(handler)) {
                    const QString dd = group.dropDown;
                    commands_[handler] = [this, dd, i] { applyFilter(dd, i); };
                }
                // Drop-down choices are named after the drop-down ("pmddfltGTDItem0"); menu copies
                // are named after the submenu ("mnGTDFilterItem0").
                QAction* a = addCommand(target,
                                        (target == dropDown ? group.dropDown : target->objectName()) +
                                            QStringLiteral("Item%1").arg(i),
                                        group.items[i].caption, handler);
                a->setCheckable(true);
                // The starting check comes from the group's definition, and is set on both copies
                // alike.
                a->setChecked(group.items[i].initial);
                exclusive->addAction(a);
                items << a;
            }
        }
        // Holds every choice of the group, drop-down copies first, then menu copies: a group of 3
        // choices shown in both gives 6 actions.
        filterItems_[group.dropDown] = items;
    }
    // Expects a drop-down named pmFltGTDPays to exist by now; it has no main-menu submenu.
    ui_->sbGTDPaysFilt->setMenu(menuNamed(QStringLiteral("pmFltGTDPays")));
}

// Builds actions that are in no menu: parented to the window and added to it, each with a category
// and tooltip, collected in actionList_.
void TfSheets::buildActionList() {
    struct Act {
        const char* name;
        const char* caption;
        const char* category;
        const char* handler;
        int tag;
    };
    // The report entries use PrintReports with the same tags (10 to 15) as the report menu items,
    // so they run the same reports.
    const Act acts[] = {
        {"actGTDFindGTD", "По номеру ГТД", "Поиск", "mnGTDFindGTDClick", 0},
        {"actGTDFindWithoutTov", "Контроль заполнения ГТД", "Поиск", "mnGTDFindWithoutTovClick", 0},
        {"actSystemKursView", "Курсы валют", "Система", "mnSystemKursViewClick", 0},
        {"actCommonIni", "Настройки программы", "Настройки", "mnCommonIniClick", 0},
        {"actHelpContents", "Содержание помощи", "Помощь", "mnHelpContentsClick", 0},
        {"actHelpAbout", "О программе", "Помощь", "mnHelpAboutClick", 0},
        {"actGTDDecl", "Считать из Мирдекса", "Загрузка", "mnGTDDeclClick", 0},
        {"actGTDULMEX", "Считать из УЛМЕКС", "Загрузка", "mnGTDULMEXClick", 0},
        {"actGTDDeclPacked", "Пакетная загрузка из Мирдекса", "Загрузка", "mnGTDDeclPackedClick", 0},
        {"actGTDULMEXPacked", "Пакетная загрузка из УЛМЕКС", "Загрузка", "mnGTDULMEXPackedClick", 0},
        {"actReport392Pril7Cur", "Реестр договоров (действующие)", "Отчеты", "PrintReports", 10},
        {"actReport392Pril7Period", "Реестр договоров за период", "Отчеты", "PrintReports", 11},
        {"actReport392Pril6", "Учет операций там. оформления", "Отчеты", "PrintReports", 12},
        {"actReport392Pril81", "Отчет об операциях (по типу ГТД)", "Отчеты", "PrintReports", 13},
        {"actReport392Pril82", "Отчет об операциях (по группе товаров)", "Отчеты", "PrintReports", 14},
        {"actReport392Pril83", "Отчет об операциях (по виду транспорта)", "Отчеты", "PrintReports", 15},
    };
    for (const Act& act : acts) {
        // Passing a null menu makes the window the action's owner; the action is still filed and
        // enabled by handler like a menu item.
        QAction* a = addCommand(nullptr, QString::fromLatin1(act.name), QString::fromUtf8(act.caption),
                                QString::fromLatin1(act.handler));
        a->setToolTip(QString::fromUtf8(act.caption));
        a->setProperty("category", QString::fromUtf8(act.category));
        // Tag 0 means no tag, so the property is left unset for non-report actions.
        if (act.tag) a->setProperty("tag", act.tag);
        // All entries share one standard icon.
        a->setIcon(style()->standardIcon(QStyle::SP_CommandLink));
        // Adding the action to the window makes it part of the window's actions besides being kept
        // in actionList_.
        addAction(a);
        actionList_ << a;
    }
}
