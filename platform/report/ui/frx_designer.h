#pragma once
// The template designer: the band list with the objects on each band, a
// page view where objects are selected and moved, the selected object's
// properties in a vertical grid, the template's script and variables.
// It edits the report it is given and saves it to its template file.
#include "frx_report.h"
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class VerticalGrid;
class TfrxDesignCanvas;

class TfrxDesigner : public QWidget
{
    Q_OBJECT
public:
    explicit TfrxDesigner(TfrxReport *report, QWidget *parent = nullptr);

    TfrxReport *report() const { return m_report; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &f) { m_fileName = f; }
    bool isModified() const { return m_modified; }

    // Loads a template file into the report; errors reach the caller.
    void open(const QString &fileName);
    // Writes the template to its file (asks for a name when it has none);
    // false when the user cancelled.
    bool save();
    bool saveAs();

    QObject *selected() const { return m_selected; }
    void select(QObject *component);
    TfrxBand *addBand(TfrxBandType type);
    // Adds a view of the class to the selected band (or the band of the
    // selected view); null when no band is selected.
    TfrxView *addView(const QString &className);
    void deleteSelected();
    // Sets a property of the selected object from its text, as the grid does.
    bool setProperty(const QString &name, const QString &text);
    void setVariable(const QString &category, const QString &name, const QString &expression);

    // Prepares the report with its data sources and shows the preview.
    void preview();

signals:
    void modifiedChanged(bool modified);

private:
    void rebuildTree();
    void fillProperties();
    void markModified();
    QString uniqueName(const QString &base) const;
    TfrxReportPage *currentPage() const;

    TfrxReport *m_report;
    QString m_fileName;
    bool m_modified = false;
    QPointer<QObject> m_selected;
    QTreeWidget *m_tree;
    TfrxDesignCanvas *m_canvas;
    VerticalGrid *m_props;
    QPlainTextEdit *m_script;
    bool m_filling = false;
};

// The designer in a modal window, as report windows open it in developer
// mode; saves the template to fileName on the user's "Сохранить".
void frxDesignReport(TfrxReport &report, const QString &fileName, QWidget *parent = nullptr);
