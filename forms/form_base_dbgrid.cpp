/*
 * Gives a list window its refresh action and the settings name and folder derived from its
 * run-time class.
 */
#include "form_base_dbgrid.h"
#include "form_settings.h"
#include <QAction>

TFormBaseDBGrid::TFormBaseDBGrid(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setObjectName(QStringLiteral("aRefresh"));
    aRefresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    addAction(aRefresh);
    // RefreshList is looked up when the action fires, so a derived window's override runs.
    connect(aRefresh, &QAction::triggered, this, [this] { RefreshList(); });
}

QString TFormBaseDBGrid::GetSettingsName() const { return QString::fromLatin1(metaObject()->className()); }

QString TFormBaseDBGrid::GetSettingsDir() const { return GetFormSettingsDir(GetSettingsName()); }
