/*
 * Switches a list window between bookmarks by parking the list being left in Lists and handing it
 * back on return. LoadBookmarks comes first: it gives Lists one slot per name and resets Current,
 * which SelectBookmark moves and GetBookmarkFilter reads. The window is reached only through
 * m_host.
 */
#include "list_bookmarks.h"
#include "form_settings.h"
#include "fw_pd_list.h"
#include "fw_sql_script.h"

TFormBaseBookmark::~TFormBaseBookmark()
{
    // The list the window shows is the window's; the kept ones are ours,
    // unless their session went first and took them along.
    for (QObject *list : std::as_const(Lists))
        delete list;
}

QString TFormBaseBookmark::base() const
{
    if (!BaseName.isEmpty())
        return BaseName;
    return m_host ? m_host->BookmarkBase() : QString();
}

void TFormBaseBookmark::LoadBookmarks()
{
    const QString b = base();
    UsesScript = SettingsFileExists(b + QStringLiteral(".bookmark_sql"));
    QStringList names;
    if (UsesScript) {
        // With locale 1049 the file ending in ".bookmark1049" is tried first, then the plain
        // ".bookmark".
        QString file = b + QStringLiteral(".bookmark") + QString::number(CurrentLocale());
        if (!SettingsFileExists(file))
            file = b + QStringLiteral(".bookmark");
        if (SettingsFileExists(file))
            for (QString line : ReadSettingsFile(file).split(QLatin1Char('\n'))) {
                line.remove(QLatin1Char('\r'));
                if (!line.trimmed().isEmpty())
                    names << line;
            }
    } else {
        FillDefault(names);
    }
    Names.clear();
    for (int i = 0; i < names.size(); ++i)
        Names << QString::number(i + 1) + QStringLiteral(". ") + names.at(i);
    for (QObject *list : std::as_const(Lists))
        delete list;
    Lists = QList<QPointer<QObject>>(Names.size());
    Current = 0;
    if (m_host)
        m_host->SetBookmarkTabs(Names);
}

void TFormBaseBookmark::SelectBookmark(int TabIndex)
{
    if (!m_host)
        return;
    // Done while Current still names the bookmark being left, as that is the slot its list belongs
    // in. Selecting the same tab again parks the list and takes it straight back below.
    if (Current >= 0 && Current < Lists.size()) {
        delete Lists[Current]; // a list kept before and shown again is the one taken now
        Lists[Current] = m_host->TakeShownList();
    }
    const QString caption = TabIndex >= 0 && TabIndex < m_host->BookmarkTabCount() ? m_host->BookmarkTabCaption(TabIndex)
                                                                                    : QString();
    int index = -1;
    // Tabs are matched by caption, not by position, and a shortened caption still finds its name.
    // The leading number keeps equal names apart.
    for (int i = 0; i < Names.size() && !caption.isEmpty(); ++i)
        if (Names.at(i).startsWith(caption)) {
            index = i;
            break;
        }
    // Set before the reload, because GetBookmarkFilter takes the bookmark from Current.
    Current = index;
    if (index < 0)
        return;
    if (QObject *kept = Lists[index]) {
        // The slot is emptied first: a list the window shows must not be deleted from here as a
        // kept one.
        Lists[index] = nullptr;
        m_host->ShowKeptList(kept);
    } else if (!m_host->ReloadList()) {
        if (QObject *made = CreateList())
            m_host->ShowKeptList(made);
    }
}

QString TFormBaseBookmark::GetBookmarkFilter()
{
    QString sql;
    if (!UsesScript) {
        GetFilterSQL(sql);
        return sql;
    }
    const QString file = base() + QStringLiteral(".bookmark_sql");
    // The script receives the bookmark counted from 0, so the one captioned "1. " arrives as
    // TabIndex 0.
    return RunSQLScriptText(m_host ? m_host->BookmarkSession() : nullptr, ReadSettingsFile(file),
                            QStringLiteral("TabIndex"), QVariant(Current));
}

void TFormBaseBookmark::DropDeletedObject()
{
    if (!m_host)
        return;
    const TObjectID id = m_host->CurrentRowID();
    if (id == 0)
        return;
    // True when the kept list held the record; a list of rows that cannot
    // lose one row is dropped whole and read again when shown.
    auto drop = [id](QPointer<QObject> &Kept) {
        if (!Kept)
            return false;
        if (auto *list = qobject_cast<TPDList *>(Kept)) {
            for (int i = 0; i < list->Count(); ++i)
                if (list->Items(i)->ID() == id) {
                    TPDObject *obj = list->Items(i);
                    obj->SetParent(nullptr);
                    delete obj;
                    return true;
                }
            return false;
        }
        delete Kept;
        Kept = nullptr;
        return true;
    };
    const int def = GetDefaultIndex();
    if (def < 0 || def >= Lists.size())
        return;
    // Deleting in the default bookmark searches the other kept lists up to the first that drops
    // something; deleting elsewhere touches only the default one's list.
    if (Current == def) {
        for (int i = 0; i < Lists.size(); ++i)
            if (i != def && drop(Lists[i]))
                return;
    } else {
        drop(Lists[def]);
    }
}

bool TFormBaseBookmark::KeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    // The keypad flag is masked out, so Alt with a keypad digit works too, while Ctrl or Shift
    // added to Alt does not. Alt+3 selects tab 2, counted from 0.
    if (!m_host || (Modifiers & ~Qt::KeypadModifier) != Qt::AltModifier || Key < Qt::Key_1 || Key > Qt::Key_9)
        return false;
    const int tab = Key - Qt::Key_1;
    if (tab >= m_host->BookmarkTabCount())
        return false;
    m_host->SelectBookmarkTab(tab);
    return true;
}
