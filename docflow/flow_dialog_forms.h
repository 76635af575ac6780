#pragma once
// The engine's registry of document dialogs: a business process names its
// dialog by class name, and the document operations open the dialog of any
// document through this registry without knowing its module. Dialog units
// register their class at start-up; a module loaded at run time adds its own
// and removes them when it is unloaded.
#include "form_registry.h"

// Raises EFilerError "Класс <name> уже зарегистрирован" for a class name
// registered already (letter case aside); the registry is then unchanged.
void RegisterDialogForm(const TFormClass *FormClass, const QString &Caption);
void UnregisterDialogForm(const TFormClass *FormClass);
// An empty Name: null when Quiet, else "Не подвязана диалоговая форма.". A name
// no registered class has (Latin letter case aside): null when Quiet, else
// "Форма <Name> не найдена \r\nили не загружена соответствующая библиотека.".
const TFormClass *FindDialogForm(const QString &Name, bool Quiet = false);
// The registered classes and their "class name=caption" lines, in registration order.
QList<const TFormClass *> DialogFormList();
QStringList DialogFormCaptions();
QString GetDialogFormCaption(const QString &ClassName);
