// The language of the main window: Russian or English captions through the
// localizer, the language menu, and the task-tree names in the language of
// this user's display.
#include "form_settings.h"
#include "fw_main_session.h"
#include "fw_res_strings.h"
#include "ini_file.h"
#include "localizer.h"
#include "main_form.h"
#include "main_form_private.h"
#include "program_folder.h"
#include "shell_language.h"
#include "shell_settings.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Pairs the captions of menus, actions and labels with their object names and puts them on the
// main window in the current locale. A language button calls SetLocale, which makes the locale
// current, saves it and loads the task-tree names again, and then ApplyLanguageCaptions, which
// walks the two tables below. Both halves read CurrentLocale(), so the locale has to be switched
// before captions or names are fetched. The translated names are held in m_translatedNames, which
// loadTranslatedNames fills and nodeCaption reads.
struct TCaption
{
    const char *item;    // the object's name
    const char *russian; // with its accelerator
    const char *english;
};

// The main window's captions in both languages; the language file's text
// (identifier "s" + the item's name) goes before them.
const TCaption kCaptions[] = {
    {"dxBarSubItemFile", "&Файл", "&File"},
    {"dxBarButtonConnect", "&Сменить пользователя", "&Log off"},
    {"dxBarButtonChangeBD", "&Подключить базу данных", "&Reconnect"},
    {"btChangePass", "&Изменить пароль", "&Change password"},
    {"dxBarButtonExit", "&Выход", "E&xit"},
    {"dxBarSubItemSettings", "&Настройки", "&Settings"},
    {"dxBarSubItemForDocs", "&Для документов", "&Documents settings"},
    {"dxBarOrg", "&Печать", "&Printing"},
    {"dxBarSubItemToolBar", "Панель &инструментов", "&Toolbar"},
    {"dxBarButtonShowTree", "&Дерево задач", "&DB Tree"},
    {"dxBarButtonShowBase", "&База", "&Log on/Log off"},
    {"dxBarButtonShowTable", "&Таблица", "&Grid"},
    {"dxBarButtonShowList", "&Операции со списками", "L&ist operations"},
    {"dxBarButtonShowWindow", "&Управление окнами", "&Windows customization"},
    {"dxBarButtonShowFilter", "&Фильтр", "&Filter"},
    {"dxBarButtonLoadDetails", "&Загружать по умолчанию", "D&efault settings"},
    {"dxBarSubItemLanguage", "&Язык", "&Language"},
    {"dxBarLargeButtonRussian", "&Русский", "&Russain"},
    {"dxBarLargeButtonEnglish", "&Английский", "&English"},
    {"dxIEView", "П&росмотр", "&View"},
    {"dxBarSetTree", "Перейти на &каталог", "Go to &tree"},
    {"dxBarSetWindow", "Перейти на &окно", "Go to &window"},
    {"dxBarButtonTreeView", "&Скрыть / показать каталог", "&Show/Hide tree"},
    {"dxBarSubItemWindows", "&Окна", "&Windows"},
    {"dxBarButtonCascade", "&Каскадом", "&Cascade"},
    {"dxBarButtonVert", "Упорядочить &вертикально", "&Vertical order"},
    {"dxBarButtonHoriz", "Упорядочить &горизонтально", "&Horizontal order"},
    {"dxBarButtonMinimize", "&Свернуть", "&Minimize"},
    {"dxBarButtonCloseAll", "&Закрыть все", "Close &all"},
    {"dxBarSubItemMail", "По&чта", "&Mail"},
    {"dxBarMailIn", "&Почта", "&Sheduler"},
    {"dxBarProcUpdate", "Проч&ее", "&Other"},
    {"dxBarSubItemAdmin", "&Администратор", "&Administration"},
    {"dxBarSubItemDebug", "&Отладка", "&Debug"},
    {"dxBarMonitor", "&Монитор", "&Monitoring"},
    {"dxBarObjectsCount", "&Счетчик объектов", "&Objects counter"},
    {"dxBarObjectsShow", "Список &объектов", "Objects &list"},
    {"dxBarSubItemUpdates", "О&бновления", "&Updates"},
    {"dxBarButtonUpdateDB", "&Базы руч.", "&Database (manual)"},
    {"dxBarButtonQDLAdmin", "&QDL Admin", "Developer\"s &password"},
    {"dxBarSubItemAdminSettings", "&Настройка", "&Settings"},
    {"btLoadSet", "&Загрузить настройки", "&Load settings"},
    {"btSaveSet", "&Сохранить настройки", "&Save settings"},
    {"dxBarButtonStyle", "С&тили", "S&tyles"},
    {"dxBarButtonUpdate", "Т&аймер", "S&heduler"},
    {"dxBarConst", "Настройка &модуля", "&Module settings"},
    {"dxBarSubItemHelp", "По&мощь", "&Help"},
    {"dxBarHelpMain", "&Справка", "Help &topics"},
    {"dxBarSubItemHelpUpdates", "&Обновления", "&Check updates"},
    {"dxBarCheckUpdateDB", "&Базы", "&Database"},
    {"dxBarCheckUpateRep", "&Отчетов", "&Reports"},
    {"dxBarCheckUpdatePrg", "&Программы", "&Application"},
    {"dxBarAbout", "О &программе", "&About"},
    {"miTreeDelete", "&Удалить", "&Delete node"},
    {"miTreeProperties", "&Свойства", "&Properties"},
    {"aRefresh", "&Обновить", "&Refresh"},
    {"btProcess", "&Бизнесс процессы", "&Buisness operations"},
    {"pmDeveloper", "&Разработчик", "De&veloper"},
    {"lbWarkDate", "Рабочая дата", "Today"},
    {"lbDateBeg", "Период c", "From"},
    {"lbDateEnd", "по", "To"},
};

// The bars named after their show buttons.
const struct
{
    // Object names of an action and of the toolbar that takes its text as window title.
    const char *button, *bar;
} kBars[] = {{"dxBarButtonShowTree", "BarManagerBar3"},  {"dxBarButtonShowBase", "BarManagerBar4"},
             {"dxBarButtonShowTable", "BarManagerBar6"}, {"dxBarButtonShowList", "BarManagerBar7"},
             {"dxBarButtonShowWindow", "BarManagerBar8"}, {"dxBarButtonShowFilter", "BarManagerBar9"}};

} // namespace

// Only the text of the current language goes to the localizer, as the fallback for Id; a locale
// that IsRussianLocale does not accept gets the English one.
QString ShellText(const char *Id, const QString &Russian, const QString &English)
{
    return TLocalizer::Instance().Translate(QLatin1String(Id), IsRussianLocale(CurrentLocale()) ? Russian : English);
}

// Can be run again at any time, since each text is built from the tables and not from what the
// window shows now. Names are matched through findChild, so an item the window does not have is
// passed over without an error.
void TMainForm::ApplyLanguageCaptions()
{
    for (const TCaption &c : kCaptions) {
        // For example, dxBarMonitor is looked up as "sdxBarMonitor".
        const QString id = QLatin1Char('s') + QLatin1String(c.item);
        // The temporary made by toLatin1() lives until the end of this statement, so the pointer
        // is valid during the call but must not be kept after it. The table's literals are read as
        // UTF-8.
        const QString text = ShellText(id.toLatin1().constData(), QString::fromUtf8(c.russian), QString::fromUtf8(c.english));
        // A menu answers through its action; an action or a label by itself.
        if (auto *m = findChild<QMenu *>(QLatin1String(c.item)))
            m->setTitle(text);
        else if (auto *a = findChild<QAction *>(QLatin1String(c.item)))
            a->setText(text);
        else if (auto *l = findChild<QLabel *>(QLatin1String(c.item)))
            l->setText(text);
    }
    // Has to follow the loop above, because it reads the button texts set there. The accelerator
    // mark is dropped: "&Таблица" on dxBarButtonShowTable gives BarManagerBar6 the title
    // "Таблица".
    for (const auto &b : kBars)
        if (auto *a = findChild<QAction *>(QLatin1String(b.button)))
            if (auto *bar = findChild<QToolBar *>(QLatin1String(b.bar)))
                bar->setWindowTitle(QString(a->text()).remove(QLatin1Char('&')));
    // Covers every action below the main window, also those without a row in kCaptions. An action
    // with no text keeps the tooltip it has.
    for (QAction *a : findChildren<QAction *>())
        if (!a->text().isEmpty())
            a->setToolTip(QString(a->text()).remove(QLatin1Char('&')));
    setWindowTitle(MainWindowCaption(CurrentLocale()));
    ShowCurrencyRatesDate();
}

// Locale 1033 counts as English for the check marks, and any other value as Russian. AtStart stops
// the work after the setting is saved, before the translated names and the tree are touched.
void TMainForm::SetLocale(int Locale, bool AtStart)
{
    const bool english = Locale == 1033;
    // The marks are set before the early return, so they agree with the locale even when the
    // language already in use is chosen again.
    dxBarLargeButtonEnglish->setChecked(english);
    dxBarLargeButtonRussian->setChecked(!english);
    if (Locale == CurrentLocale())
        return;
    // Must come before loadTranslatedNames, which picks its store file by CurrentLocale().
    SetCurrentLocale(Locale);
    QGuiApplication::setApplicationDisplayName(ApplicationTitle(Locale));
    Settings.Locale = Locale;
    // The choice is written to the user's own Settings.ini under Main/Locale, as decimal text such
    // as "1033".
    TIniFile ini(WritableUserFile(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Locale"), QString::number(Locale));
    ini.Save();
    if (AtStart)
        return;
    // The database's texts in the new language, for this user's eyes only.
    try {
        // The names are replaced before the tree is loaded again, since nodeCaption takes them
        // from m_translatedNames.
        loadTranslatedNames();
    } catch (const EVeltraError &e) {
        // With the map empty, nodeCaption falls back to the nodes' own names. The new locale stays
        // current and saved; the tree is not reloaded on this path.
        m_translatedNames.clear();
        ShowTrayBalloon(QStringLiteral("Изменение языка"), QStringLiteral("Ошибка. \r\n") + e.message(), BalloonKind::Error);
        return;
    }
    // The tree is loaded again only with a session and a root node present. The selected node's ID
    // is taken beforehand and handed over, or -1 when nothing is selected.
    if (MainSession() && LoginContext().Root) {
        TpdTree *n = SelectedNode();
        LoadTaskTree(n ? n->GetID() : -1);
    }
}

// Clearing first means that a missing session or store file leaves no names of the previous
// language behind. An error while reading goes on to the caller, which reports it.
void TMainForm::loadTranslatedNames()
{
    m_translatedNames.clear();
    const QString store = TranslationStoreFile(CurrentLocale());
    if (!MainSession() || !QFileInfo::exists(store))
        return;
    m_translatedNames = ReadTranslatedTreeNames(MainSession(), store);
}

// Node must not be null. A node whose ID is not in the map is shown under its own Name().
QString TMainForm::nodeCaption(TpdTree *Node) const
{
    return m_translatedNames.value(Node->GetID(), Node->Name());
}

// The order matters: SetLocale makes 1049 current, and ApplyLanguageCaptions then reads it to
// choose the texts. The captions are applied even when SetLocale returns early.
void TMainForm::dxBarLargeButtonRussianClick()
{
    SetLocale(1049, false);
    SetLangResourceLocale(1049);
    ApplyLanguageCaptions();
}

// Same sequence as for Russian, with 1033.
void TMainForm::dxBarLargeButtonEnglishClick()
{
    SetLocale(1033, false);
    SetLangResourceLocale(1033);
    ApplyLanguageCaptions();
}
