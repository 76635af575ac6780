/*
 * Presents users and groups in a grid window with columns for name, type and description. The
 * constructor lays out the columns, CreateListForMode fills the list through the window's session,
 * and registerUserGroupsForm registers the window class under its Russian caption.
 */
#include "form_user_groups.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "grid_view.h"

TFormUserGroups::TFormUserGroups(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Пользователи и группы"));
    resize(560, 420);
    const struct { const char *field, *caption; int width; } columns[] = {
        {"Name", "Имя", 140}, {"GTypeName", "Тип", 100}, {"Description", "Описание", 240}};
    for (const auto &c : columns) {
        GridColumn col;
        col.name = col.fieldName = QString::fromLatin1(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.readOnly = true;
        Grid->columns()->addColumn(col);
    }
}

void TFormUserGroups::CreateListForMode()
{
    // Sorted before it becomes List, so that the window is handed rows already in order.
    auto *list = TpdUserGroupList::CreateAllButBlocked(GetSession());
    list->Sort();
    List = list;
}

void registerUserGroupsForm()
{
    RegisterFormClass(TFormClassOf<TFormUserGroups>(), QStringLiteral("Пользователи и группы"));
}
