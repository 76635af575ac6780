/*
 * Keeps the current text of each shared message in one table, filled from the built-in Russian
 * texts at first use. SetSharedMessage replaces single entries, and ResetSharedMessages restores
 * them all from kDefaults, which itself does not change.
 */
#include "form_messages.h"
#include <array>

namespace {
constexpr int kCount = int(TSharedMessage::Count);

// The position is the TSharedMessage value: entry 6, for RefBookNotAvailable, is the text about
// the reference book. A text added or moved here needs the same change in the enum. A missing text
// at the end would still compile and leave a null entry.
const std::array<const char *, kCount> kDefaults = {
    "Предупреждение",
    "Сообщение",
    "Продолжить?",
    "Вопрос",
    "Сохранить изменения?",
    "Ошибка при сохранении",
    "Не доступен справочник № ",
    "Нет прав на добавление записи",
    "Нет прав на редактирование записи",
    "Нет прав на удаление записи",
    "Шапка отчета заполнена некорректно",
    "Период пересекается с уже существующим!",
    "Дата конца периода меньше даты закрытия операций в базе!",
    "Удалить запис(и)ь?",
    "Лист ",
    "Удалить лист?",
    "Добавить лист",
    "Введите название листа",
    "Переименовать",
    "Введите новое название",
    "Запись заблокирована другим пользователем",
    "Запись удалена другим пользователем",
    "Запись изменена другим пользователем",
    "Невозможно создать директорию ",
    "Отчет доступен только администратору",
    "Отчет для пользователя ",
    " не доступен",
    "Экспортировать только выделенные записи ?",
    "Файл Microsoft Excel|*.xls|Файл HTML|*.htm;*.html|Текстовый файл|*.txt|Файл XML|*.xml",
    "Сохранить как",
    "Открыть файл ?",
    "Переместите заголовок колонки сюда для группировки по этой колонке",
    " [копирование]",
    " [добавление]",
    " [изменение]",
    " [просмотр]",
};

std::array<QString, kCount> &texts()
{
    static std::array<QString, kCount> t = [] {
        std::array<QString, kCount> a;
        for (int i = 0; i < kCount; ++i)
            a[size_t(i)] = QString::fromUtf8(kDefaults[size_t(i)]);
        return a;
    }();
    return t;
}
} // namespace

// Id must be below Count, as the index is not checked. The result is a copy, so a later
// SetSharedMessage does not alter it.
QString SharedMessage(TSharedMessage Id) { return texts()[size_t(Id)]; }

void SetSharedMessage(TSharedMessage Id, const QString &Text) { texts()[size_t(Id)] = Text; }

void ResetSharedMessages()
{
    for (int i = 0; i < kCount; ++i)
        texts()[size_t(i)] = QString::fromUtf8(kDefaults[size_t(i)]);
}

QStringList DefaultSharedMessages()
{
    QStringList l;
    for (const char *t : kDefaults)
        l.append(QString::fromUtf8(t));
    return l;
}
