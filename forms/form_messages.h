#pragma once
// The message texts the base forms share. A language switch replaces them
// with the texts of the chosen language (SetSharedMessage); the base forms
// always read them through SharedMessage.
#include <QString>
#include <QStringList>

enum class TSharedMessage : int {
    Warning = 0,          // "Предупреждение"
    Message,              // "Сообщение"
    Continue,             // "Продолжить?"
    Question,             // "Вопрос"
    SaveChanges,          // "Сохранить изменения?"
    SaveError,            // "Ошибка при сохранении"
    RefBookNotAvailable,  // "Не доступен справочник № "
    NoRightInsert,
    NoRightEdit,
    NoRightDelete,
    ReportHeaderIncomplete,
    PeriodOverlaps,
    PeriodBeforeClose,
    DeleteRecords,        // "Удалить запис(и)ь?"
    SheetPrefix,          // "Лист "
    DeleteSheet,
    AddSheet,
    EnterSheetName,
    Rename,
    EnterNewName,
    RecordLocked,
    RecordDeleted,
    RecordChanged,
    CannotCreateFolder,   // "Невозможно создать директорию "
    ReportAdminOnly,      // "Отчет доступен только администратору"
    ReportForUser,        // "Отчет для пользователя "
    ReportNotAvailable,   // " не доступен"
    ExportSelectedOnly,
    ExportFilter,
    SaveAs,
    OpenFile,
    GroupByBox,
    CaptionCopy,          // " [копирование]"
    CaptionInsert,        // " [добавление]"
    CaptionEdit,          // " [изменение]"
    CaptionView,          // " [просмотр]"
    Count
};

QString SharedMessage(TSharedMessage Id);
void SetSharedMessage(TSharedMessage Id, const QString &Text);
// Back to the Russian texts.
void ResetSharedMessages();
// The default texts in their order.
QStringList DefaultSharedMessages();
