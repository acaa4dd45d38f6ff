/*
 * Writes the settings table once as an X-macro and expands it twice: here into constexpr
 * SettingDef constants in orv::cfg, one nested namespace per section, and in SettingsCatalog.cpp
 * into the pointer array that settingsCatalog() returns. Because both expansions come from the
 * same list, the constants and the catalog match in count and order, and adding a row adds both.
 * SettingsIni's SettingDef overloads read a constant's section, name and default text, and
 * SecretVault::keyOf builds a keyring key from its section and name. The layoutkeys namespace
 * names texts of the separate layout file, which the table does not cover.
 */
#pragma once
// Every section and value the program keeps in its settings store, with its kind and default.
// A value whose readers use different defaults has one entry per reader (the `reader` text says
// which); `reader` is empty when all readers share the default. Defaults are what a reader
// assumes when the value is missing; they are never written to the store.
//
// Each entry becomes a constant orv::cfg::<section>::<id> and a row of settingsCatalog().

#include <span>

namespace orv {

// Carried in SettingDef::kind. The table's kind column must be one of these names, since the
// constant macro pastes it after SettingKind::.
enum class SettingKind {
    // Stored as free text. Some Text rows hold numbers: Internet\Timeout has a settings-dialog row
    // of kind Text with default "30", while its rate-download row is Integer with default "15".
    Text,
    // Decimal text. The SettingDef overload of readInteger converts the default text, so
    // Settings\Timer gives 500 when the value is missing.
    Integer,
    // Written as "1" or "0". It is read as an integer where any nonzero value is true, so the
    // default "1" of Settings\DoQueries gives true.
    Boolean,
    // Raw bytes, such as Toolbars\MainWindowState. These rows have an empty default, and the
    // binary reader returns an empty array when the value is missing.
    Binary,
    // Four rows use this kind: FieldsDefaults, ExcludeFromPril7, Grids and Toolbars. Each has an
    // empty default.
    OpenList, // a section used as an open list of named texts (the name column is empty)
};

// One row of the table. Every field points to a string literal, so a SettingDef owns nothing, is
// constexpr and can be copied freely.
struct SettingDef {
    // Made from the section token with #sec, so the token must be spelled as the section is
    // stored: the token BF gives "BF".
    const char* section; // UTF-8
    // The stored value name, which may differ from the id. Settings\Light392 is stored as "392",
    // and BF\Beznal_Composition shares the stored name "Beznal" with BF\Beznal.
    const char* name;    // UTF-8; empty for an open list
    // Written in the table without the SettingKind:: prefix.
    SettingKind kind;
    // Text even for numbers. SettingsIni converts it with QByteArray::toInt, so "-1" for
    // BF\Zagolovok gives -1 and an empty integer default gives 0. A Text default such as "00,0" is
    // handed back as it stands.
    const char* defaultText; // UTF-8: decimal text for integers, "1"/"0" for booleans
    // Some rows also use this text for a note on the value, such as the unit "seconds" for
    // XML\ConverterTimeout, or that the two password rows are kept in the keyring and not in the
    // file.
    const char* reader;      // whose default this is; empty when shared by every reader
};

// X(section, id, name, kind, default, reader)
#define ORV_SETTINGS_TABLE(X)                                                                                \
    X(Settings, License, "License", Text, "", "")                                                            \
    X(Settings, DoQueries, "DoQueries", Boolean, "1", "")                                                    \
    X(Settings, USDKursQueryOnStartup, "USDKursQueryOnStartup", Boolean, "1", "")                            \
    X(Settings, EnvirRestSave, "EnvirRestSave", Boolean, "1", "")                                            \
    X(Settings, Beznal, "Beznal", Boolean, "1", "")                                                          \
    X(Settings, GenerateUchCard, "GenerateUchCard", Boolean, "1", "")                                        \
    X(Settings, WhatsNew, "WhatsNew", Boolean, "1", "")                                                      \
    X(Settings, ErrorLog, "ErrorLog", Boolean, "1", "")                                                      \
    X(Settings, Timer, "Timer", Integer, "500", "")                                                          \
    X(Settings, Light392, "392", Boolean, "0", "")                                                           \
                                                                                                             \
    X(BF, UseNUM_BF20, "UseNUM_BF20", Boolean, "0", "")                                                      \
    X(BF, NDSTam, "NDSTam", Text, "00", "")                                                                  \
    X(BF, NDSStorg, "NDSStorg", Text, "00", "")                                                              \
    X(BF, NDSComiss, "NDSComiss", Text, "00", "")                                                            \
    X(BF, UseMoney, "UseMoney", Text, "00,0", "")                                                            \
    X(BF, Beznal, "Beznal", Text, "00,0", "settings dialog, non-cash percent dialog")                        \
    X(BF, Beznal_Composition, "Beznal", Text, "0.00", "invoice composition")                                 \
    X(BF, FullBF, "FullBF", Boolean, "1", "")                                                                \
    X(BF, LocalNalog, "LocalNalog", Boolean, "1", "")                                                        \
    X(BF, SeparateDopplat, "SeparateDopplat", Boolean, "0", "")                                              \
    X(BF, Zagolovok, "Zagolovok", Integer, "-1", "")                                                         \
    X(BF, Manager, "Manager", Text, "", "")                                                                  \
    X(BF, Accounter, "Accounter", Text, "", "")                                                              \
    X(BF, Cashier, "Cashier", Text, "", "")                                                                  \
    X(BF, DirectorTitle, "DirectorTitle", Text, "Директор", "")                                              \
    X(BF, AccounterTitle, "AccounterTitle", Text, "Бухгалтер", "")                                           \
    X(BF, TitlePlus, "TitlePlus", Boolean, "0", "")                                                          \
    X(BF, TitlePlus_, "TitlePlus_", Text, "(Уполномоченное лицо)", "")                                       \
    X(BF, GetGive, "GetGive", Boolean, "1", "")                                                              \
    X(BF, BFBlankType, "BFBlankType", Integer, "0", "")                                                      \
    X(BF, printSum5, "printSum5", Boolean, "0", "")                                                          \
    X(BF, BFActDir, "BFActDir", Text, "", "empty means the DOCS folder of the program")                      \
    X(BF, DoverNum, "DoverNum", Text, "", "")                                                                \
    X(BF, DoverDate, "DoverDate", Text, "", "invoice parameters: today's date when missing")                 \
                                                                                                             \
    X(Decl, Path, "Path", Text, "", "")                                                                      \
    X(Decl, ValPath, "ValPath", Text, "", "")                                                                \
    X(Decl, ULMEX, "ULMEX", Text, "", "")                                                                    \
    X(Decl, TPO, "TPO", Text, "", "")                                                                        \
    X(Decl, ULMEXNEW, "ULMEXNEW", Boolean, "1", "")                                                          \
    X(Decl, LoadKTS, "LoadKTS", Boolean, "1", "")                                                            \
    X(Decl, DogG44, "DogG44", Boolean, "0", "")                                                              \
    X(Decl, DogG44Num, "DogG44Num", Text, "", "settings dialog, declaration loaders of the older layout")    \
    X(Decl, DogG44Num_Loaders, "DogG44Num", Text, "",                                                        \
      "newer-layout, XML and ДКД loaders: default document code")                                            \
    X(Decl, ResetDBF, "ResetDBF", Boolean, "0", "")                                                          \
    X(Decl, SpravTPO, "SpravTPO", Boolean, "0", "")                                                          \
    X(Decl, TPODocNum, "TPODocNum", Boolean, "1", "")                                                        \
    X(Decl, TPODogNumberKeyWord, "TPODogNumberKeyWord", Integer, "0", "")                                    \
    X(Decl, AutoLoad, "AutoLoad", Text, "", "settings dialog")                                               \
    X(Decl, AutoLoad_Days, "AutoLoad", Integer, "10", "automatic load")                                      \
    X(Decl, Manifest, "Manifest", Integer, "1", "settings dialog")                                           \
    X(Decl, Manifest_Command, "Manifest", Integer, "0", "manifest command")                                  \
                                                                                                             \
    X(Reports, ExportDBF, "ExportDBF", Text, "", "")                                                         \
    X(Reports, Pril6Sum, "Pril6Sum", Boolean, "0", "")                                                       \
    X(Reports, PrilChopCust, "PrilChopCust", Boolean, "0", "")                                               \
    X(Reports, Excel_insPageBreak, "Excel_insPageBreak", Boolean, "0", "")                                   \
    X(Reports, PrilTime, "PrilTime", Boolean, "0", "")                                                       \
    X(Reports, StatCostRub, "StatCostRub", Boolean, "0", "")                                                 \
    X(Reports, StatCostRubDiv1000, "StatCostRubDiv1000", Boolean, "1", "")                                   \
    X(Reports, SZTUYear, "SZTUYear", Boolean, "0", "")                                                       \
    X(Reports, PrilIncludeGTD, "PrilIncludeGTD", Boolean, "1", "")                                           \
    X(Reports, PrilIncludeTPO, "PrilIncludeTPO", Boolean, "1", "")                                           \
    X(Reports, PrilIncludeDKD, "PrilIncludeDKD", Boolean, "0", "")                                           \
    X(Reports, PrilVremVVNum, "PrilVremVVNum", Boolean, "0", "")                                             \
    X(Reports, PrilINNVisible, "PrilINNVisible", Boolean, "1", "")                                           \
    X(Reports, PrilRubCode810, "PrilRubCode810", Boolean, "1", "")                                           \
    X(Reports, IncludeRealiz, "IncludeRealiz", Text, "", "")                                                 \
    X(Reports, UCCaption, "UCCaption", Text, "", "")                                                         \
                                                                                                             \
    X(PrinterSetup, UsePrinterSetup, "UsePrinterSetup", Boolean, "0", "")                                    \
    X(PrinterSetup, MarginLeft, "MarginLeft", Integer, "10", "")                                             \
    X(PrinterSetup, MarginRight, "MarginRight", Integer, "10", "")                                           \
    X(PrinterSetup, MarginTop, "MarginTop", Integer, "10", "")                                               \
    X(PrinterSetup, MarginBottom, "MarginBottom", Integer, "10", "")                                         \
                                                                                                             \
    X(Internet, UseProxy, "UseProxy", Boolean, "0", "")                                                      \
    X(Internet, ProxyAddress, "ProxyAddress", Text, "", "")                                                  \
    X(Internet, ProxyPort, "ProxyPort", Text, "", "settings dialog")                                         \
    X(Internet, ProxyPort_Http, "ProxyPort", Integer, "3128", "rate download over HTTP")                     \
    X(Internet, ProxyPort_Ftp, "ProxyPort", Integer, "1080", "rate download over FTP")                       \
    X(Internet, ProxyUser, "ProxyUser", Text, "", "")                                                        \
    X(Internet, ProxyPassword, "ProxyPassword", Text, "",                                                    \
      "secret: kept in the desktop keyring, never in the file")                                              \
    X(Internet, Timeout, "Timeout", Text, "30", "settings dialog")                                           \
    X(Internet, Timeout_Download, "Timeout", Integer, "15", "rate download")                                 \
    X(Internet, UseFTP, "UseFTP", Boolean, "0", "")                                                          \
    X(Internet, RASEntry, "RASEntry", Text, "", "")                                                          \
    X(Internet, RASLogin, "RASLogin", Text, "", "")                                                          \
    X(Internet, RASPassword, "RASPassword", Text, "",                                                        \
      "secret: kept in the desktop keyring, never in the file")                                              \
    X(Internet, RASTimeout, "RASTimeout", Text, "100", "settings dialog")                                    \
    X(Internet, RASTimeout_Dialer, "RASTimeout", Integer, "100", "rate download")                            \
    X(Internet, RASRedial, "RASRedial", Text, "10", "settings dialog")                                       \
    X(Internet, RASRedial_Dialer, "RASRedial", Integer, "10", "rate download")                               \
    X(Internet, RASInterval, "RASInterval", Text, "15", "settings dialog")                                   \
    X(Internet, RASInterval_Dialer, "RASInterval", Integer, "15", "rate download")                           \
                                                                                                             \
    X(KursView, Bottom, "Bottom", Text, "0", "settings dialog")                                              \
    X(KursView, Bottom_Window, "Bottom", Integer, "0", "rate statistics window")                             \
    X(KursView, Top, "Top", Text, "1", "settings dialog")                                                    \
    X(KursView, Top_Window, "Top", Integer, "1", "rate statistics window")                                   \
                                                                                                             \
    X(FieldsDefaults, AnyField, "", OpenList, "", "TABLE.FIELD names: default texts of new records")         \
    X(FieldsDefaults, UCHCARD_NUM_POST, "UCHCARD.NUM_POST", Text, "", "")                                    \
    X(FieldsDefaults, Dogovor_SHOW_ALL, "Dogovor_SHOW_ALL", Boolean, "0", "")                                \
    X(FieldsDefaults, UCHCARD_SHOW_ALL, "UCHCARD_SHOW_ALL", Boolean, "0", "")                                \
                                                                                                             \
    X(ExcludeFromPril7, List, "", OpenList, "", "contract types left out of Приложение 7")                   \
                                                                                                             \
    X(XML, XMLPath, "XMLPath", Text, "", "the current value of Decl\\ULMEX when missing")                    \
    X(XML, DBFPath, "DBFPath", Text, "XMLtoDBF", "in the program's folder")                                  \
    X(XML, clearDBF, "clearDBF", Text, "xml/clearDBF", "in the program's folder")                            \
    X(XML, Converter, "Converter", Text, "vlmrunner_console.exe", "")                                        \
    X(XML, ConverterScript, "ConverterScript", Text, "plib/_getxml.py", "")                                  \
    X(XML, ConverterTimeout, "ConverterTimeout", Integer, "300", "seconds")                                  \
                                                                                                             \
    X(Version, Version, "Version", Text, "", "")                                                             \
    X(Version, DatabaseVersion, "Version.ORV.GDB", Text, "", "written only")                                 \
                                                                                                             \
    X(Grids, Layouts, "", OpenList, "", "column layouts of grids, one nested section per grid")              \
    X(Toolbars, Layouts, "", OpenList, "", "user toolbars, one nested section per toolbar")                  \
    X(Toolbars, MainWindowState, "MainWindowState", Binary, "", "positions of every toolbar")                \
    X(UCDate, Datest, "Datest", Binary, "", "search period: its first day as a binary date")                 \
    X(UCDate, Dateend, "Dateend", Binary, "", "search period: its last day as a binary date")

namespace cfg {
// Each expansion reopens namespace cfg::<section> and adds one constant, so rows of one section
// need not be adjacent. The same id twice in one section would be a redefinition and fail to
// compile. That is why rows sharing a stored name, such as ProxyPort, need suffixed ids.
#define ORV_SETTING_CONSTANT(sec, id, nm, knd, def, rd)                                                      \
    namespace sec {                                                                                          \
    inline constexpr SettingDef id{#sec, nm, SettingKind::knd, def, rd};                                     \
    }
// Expands every row here. For example, X(Internet, ProxyPort_Http, "ProxyPort", Integer, "3128",
// ...) becomes cfg::Internet::ProxyPort_Http with section "Internet", name "ProxyPort", kind
// Integer and default "3128".
ORV_SETTINGS_TABLE(ORV_SETTING_CONSTANT)
#undef ORV_SETTING_CONSTANT
} // namespace cfg

// Every row of the table above, in its order.
std::span<const SettingDef* const> settingsCatalog();

// Sections and values of the layout file (Ливорт.ini): the program's folder as "RTM_PATH" in "1.0"
// and as "Каталог" at the top, the window layouts under "Окна".
namespace layoutkeys {
// The section that holds ProgramFolderValue.
inline constexpr const char* VersionSection = "1.0";
inline constexpr const char* ProgramFolderValue = "RTM_PATH";
inline constexpr const char* FolderValue = "Каталог";
// A window's section lies below this one, joined with a backslash, and its controls' sections lie
// below the window's.
inline constexpr const char* WindowsSection = "Окна";
// Values of a window's section ("Окна\<window>") and of its controls' sections below it.
inline constexpr const char* WindowStateValue = "WindowState"; // 2 maximised, 0 normal
// Left, Top, Width and Height give the position and size that a window or control section stores.
inline constexpr const char* LeftValue = "Left";
inline constexpr const char* TopValue = "Top";
inline constexpr const char* WidthValue = "Width";
inline constexpr const char* HeightValue = "Height";
inline constexpr const char* SizeCountValue = "SizeCount"; // steps of 10% the window was scaled by
} // namespace layoutkeys

} // namespace orv
