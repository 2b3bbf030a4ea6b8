// The window without a mouse and as a screen reader reads it: the tab order, the context menu
// key, the current entry after going up; the accessible names and descriptions of every control
// of the main window and its dialogs, and what a row of the file list reads.
#include "GuiTest.h"
#include "Qvsim.h"

#include "app/FileList.h"
#include "app/TFQVDir.h"
#include "app/TextEditor.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/TFProperty.h"
#include "dialogs/TFSendAll.h"
#include "dialogs/TURLForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kestrix;
using namespace kestrix::gui;
using test::Control;
using test::Qvsim;
using test::Row;

namespace {

class Access : public test::WindowTest {};

// The controls a screen reader lets the user act on or read a value from (push buttons, check
// boxes, combo boxes, edits, lists, trees, tables, spin boxes, sliders, progress bars). Scroll
// bars and headers are read as parts of their view.
bool Interactive(QWidget* w) {
    if (qobject_cast<QScrollBar*>(w) || qobject_cast<QHeaderView*>(w))
        return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
           qobject_cast<QProgressBar*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QTextEdit*>(w);
}

QString Who(const QObject* o) {
    return o->objectName() + " (" + o->metaObject()->className() + ")";
}

bool Marked(const QString& description) {
    return description.startsWith("?* ") || description.startsWith("? ");
}

// What a screen reader finds wrong in window and every window below it: an interactive control
// without a name, a description that starts with the help marker, a menu item without a text.
QStringList ReaderFaults(QWidget* window) {
    QStringList faults;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(w);
        if (!reader)
            continue;
        if (Interactive(w) && reader->text(QAccessible::Name).trimmed().isEmpty())
            faults << "no name: " + Who(w);
        if (Marked(reader->text(QAccessible::Description)))
            faults << "marked description: " + Who(w) + " " +
                          reader->text(QAccessible::Description);
        if (auto* menu = qobject_cast<QMenu*>(w))
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->text().isEmpty())
                    faults << "menu item without a text: " + Who(menu) + " " + Who(a);
    }
    return faults;
}

} // namespace

// The main window holds its dialogs (status, log, properties, instructions, capture); the
// others are made where they are used.
TEST_F(Access, EveryControlOfTheWindowAndItsDialogsHasANameAndAnUnmarkedDescription) {
    Qvsim sim;
    auto w = test::ConnectedWindow(sim.Port());
    const struct {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
    } windows[] = {
        {"about box", [&] { return std::make_unique<TURLForm>(w.get()); }},
        {"send to many", [&] { return std::make_unique<TFSendAll>(w.get(), "9600"); }},
        {"help viewer",
         [] { return std::make_unique<THelpViewer>(QString(KESTRIX_HELP_COLLECTION)); }},
        {"text editor", [&] { return std::make_unique<TTextEditor>(w.get(), "", "NOTE"); }},
    };
    const QStringList faults = ReaderFaults(w.get());
    EXPECT_TRUE(faults.isEmpty()) << "main window: " << faults.join("\n").toStdString();
    for (const auto& c : windows) {
        std::unique_ptr<QWidget> window = c.make();
        const QStringList found = ReaderFaults(window.get());
        EXPECT_TRUE(found.isEmpty()) << c.window << ": " << found.join("\n").toStdString();
    }

    // The helps' hints keep their marker; a reader reads them without it.
    auto* tree = Control<QTreeWidget>(w, "TreeView1");
    EXPECT_EQ(tree->toolTip(), "?* Calculator directory structure");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tree)->text(QAccessible::Description),
              "Calculator directory structure");
    // The port selector is read with the label that says what it chooses.
    auto* ports = Control<QComboBox>(w, "ComboBox1");
    bool labelled = false;
    for (const auto& [other, relation] :
         QAccessible::queryAccessibleInterface(ports)->relations(QAccessible::Label))
        labelled = labelled || other->text(QAccessible::Name).contains("Connect using");
    EXPECT_TRUE(labelled);
}

// A row reads its name, what it is and its size with the unit, in the report and in the icon
// views alike (they show the name only).
TEST_F(Access, RowsReadTheirNameTypeAndSizeWithItsUnit) {
    Qvsim sim;
    auto w = test::ConnectedWindow(sim.Port());
    auto* list = Control<TFileList>(w, "ListView1");
    const struct {
        const char* caption;
        const char* read;
        const char* size;
    } rows[] = {
        {"NOTE", "NOTE, string, 18 bytes", "18 bytes"},
        {"GAMES", "GAMES, folder, 134 bytes", "134 bytes"},
    };
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(list->ReportView()),
                                    static_cast<QAbstractItemView*>(list->IconView())}) {
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(view)->tableInterface();
        ASSERT_NE(table, nullptr) << Who(view).toStdString();
        for (const auto& r : rows) {
            const int row = Row(list, r.caption);
            ASSERT_GE(row, 0) << r.caption;
            EXPECT_EQ(table->cellAt(row, 0)->text(QAccessible::Name).toStdString(), r.read)
                << Who(view).toStdString();
            if (view == list->ReportView()) {
                EXPECT_EQ(table->cellAt(row, 1)->text(QAccessible::Name).toStdString(), r.size);
            }
        }
    }
}

// Tab goes through the controls as they stand, the tool bar's left to right first; the connect
// button is among them, connected or not (the tree and the list are off while disconnected).
TEST_F(Access, TabFollowsTheLayoutAndReachesTheConnectButton) {
    Qvsim sim;
    const struct {
        const char* state;
        bool connect;
        QStringList order;
    } cases[] = {
        {"disconnected", false, {"ToolButton4Button", "ComboBox1"}},
        {"connected", true, {"ToolButton4Button", "TreeView1", "ListView1Report", "ComboBox1"}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TFQVDir> w;
        if (c.connect) {
            w = test::ConnectedWindow(sim.Port());
        } else {
            w = test::WindowOn(sim.Port());
            w->show();
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        Control<QComboBox>(w, "ComboBox1")->setFocus();
        ASSERT_TRUE(test::WaitFor([&] { return Control<QComboBox>(w, "ComboBox1")->hasFocus(); },
                                  test::RunEvents));
        // Wide enough for the speed box, which stands between the port and Connect.
        w->resize(1000, w->height());
        ASSERT_TRUE(test::WaitFor([&] { return Control<QComboBox>(w, "SpeedBox")->isVisible(); },
                                  test::RunEvents));
        QStringList order = c.order;
        order.prepend("SpeedBox");
        QStringList visited;
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                    : QString("none"));
        }
        EXPECT_EQ(visited, order) << c.state;
        // Shift+Tab goes back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), order[order.size() - 2]) << c.state;
    }
}

// Shift+F10 opens the context menu of the list or the tree at its current row, as the Menu key
// does.
TEST_F(Access, ShiftF10OpensTheContextMenuAtTheCurrentRow) {
    Qvsim sim;
    auto w = test::ConnectedWindow(sim.Port());
    auto* list = Control<TFileList>(w, "ListView1");
    auto* tree = Control<QTreeWidget>(w, "TreeView1");
    QAbstractItemView* files = list->CurrentView();
    const struct {
        const char* row;
        QAbstractItemView* view;
        const char* menu;
        std::function<QModelIndex()> index;
    } cases[] = {
        {"NOTE", files, "PopupMenu1", [&] { return files->model()->index(Row(list, "NOTE"), 0); }},
        {"GAMES", files, "PopupMenu1",
         [&] { return files->model()->index(Row(list, "GAMES"), 0); }},
        {"the tree's root", tree, "TreeMenu1", [&] { return tree->model()->index(0, 0); }},
    };
    for (const auto& c : cases) {
        auto* menu = Control<QMenu>(w, c.menu);
        c.view->setFocus();
        ASSERT_TRUE(test::WaitFor([&] { return c.view->hasFocus(); }, test::RunEvents)) << c.row;
        const QModelIndex at = c.index();
        c.view->setCurrentIndex(at);
        test::Idle(w);
        QTest::keyClick(c.view, Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(test::WaitFor([&] { return menu->isVisible(); }, test::RunEvents)) << c.row;
        const QRect row(c.view->viewport()->mapToGlobal(c.view->visualRect(at).topLeft()),
                        c.view->visualRect(at).size());
        EXPECT_GE(menu->y(), row.top()) << c.row;
        EXPECT_LE(menu->y(), row.bottom()) << c.row;
        // Escape closes it, and the focus is back where it was.
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(test::WaitFor([&] { return !menu->isVisible() && c.view->hasFocus(); },
                                  test::RunEvents))
            << c.row;
    }
}

// After Enter into a folder and Backspace (or Alt+Up) out, the folder left is the current and
// only selected entry, so that Down and Enter go on from there.
TEST_F(Access, GoingUpMakesTheFolderLeftTheCurrentEntry) {
    Qvsim sim;
    const struct {
        const char* key;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier},
    };
    for (const auto& k : keys) {
        auto w = test::ConnectedWindow(sim.Port());
        auto* list = Control<TFileList>(w, "ListView1");
        QAbstractItemView* view = list->CurrentView();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(Row(list, "MATH"), 0));
        QTest::keyClick(view, Qt::Key_Return);
        test::Idle(w);
        ASSERT_EQ(w->ShownPath(), "\\\\MATH") << k.key;
        // A row other than the first is current inside, so that nothing is kept by chance.
        view->setCurrentIndex(view->model()->index(list->Count() - 1, 0));
        QTest::keyClick(view, k.code, k.modifiers);
        test::Idle(w);
        ASSERT_EQ(Control<QTreeWidget>(w, "TreeView1")->currentItem(), w->RootNode()) << k.key;
        EXPECT_EQ(view->currentIndex().row(), Row(list, "MATH")) << k.key;
        EXPECT_EQ(list->SelectedCount(), 1) << k.key;
        EXPECT_TRUE(list->IsSelected(Row(list, "MATH"))) << k.key;
    }
}

// Each dialog without a mouse: Tab goes through its controls in the order of its layout, its
// labels' mnemonics reach their fields, Enter presses its default button and Escape closes it.
TEST_F(Access, DialogsWorkFromTheKeyboard) {
    auto w = test::NewWindow();
    const struct {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> make;
        QStringList tabOrder;
        const char* defaultButton;
        QList<std::pair<QKeySequence, const char*>> mnemonics;
    } cases[] = {
        {"properties",
         [&] {
             auto d = std::make_unique<TFProperty>(w.get());
             d->Fill("NOTE\nGAMES\n", 152, 2);
             return d;
         },
         {"ListBox1", "Button1"},
         "Button1",
         {}},
        {"send to many",
         [&] { return std::make_unique<TFSendAll>(w.get(), "9600"); },
         {"FileList1", "btnAddFiles", "btnRemoveFile", "DirEdit1", "OtherFamily1", "PortList1",
          "ResultTable1", "btnSend", "btnCancel"},
         "btnSend",
         // The check box's first: its mnemonic holds it down for a moment, while Escape would
         // only let it go.
         {{QKeySequence(Qt::ALT | Qt::Key_O), "OtherFamily1"},
          {QKeySequence(Qt::ALT | Qt::Key_D), "DirEdit1"},
          {QKeySequence(Qt::ALT | Qt::Key_F), "FileList1"},
          {QKeySequence(Qt::ALT | Qt::Key_C), "PortList1"}}},
        {"about box", [&] { return std::make_unique<TURLForm>(w.get()); }, {}, "btnClose", {}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QDialog> d = c.make();
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get())) << c.dialog;
        auto* byDefault = Control<QPushButton>(d.get(), c.defaultButton);
        EXPECT_TRUE(byDefault->isDefault()) << c.dialog;
        if (!c.tabOrder.isEmpty()) {
            Control<QWidget>(d.get(), c.tabOrder.back().toLatin1().constData())->setFocus();
            QStringList visited;
            for (qsizetype i = 0; i < c.tabOrder.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << QApplication::focusWidget()->objectName();
            }
            EXPECT_EQ(visited, c.tabOrder) << c.dialog;
        }
        for (const auto& [keys, target] : c.mnemonics) {
            QTest::keySequence(d.get(), keys);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), target)
                << c.dialog << " " << keys.toString().toStdString();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(test::WaitFor([&] { return !d->isVisible(); }, test::RunEvents))
            << c.dialog << " " << QApplication::focusWidget()->objectName().toStdString();
    }
}

// The properties open on their Close button (the list of names is reached by Tab), and Enter
// closes them.
TEST_F(Access, PropertiesOpenOnTheirCloseButtonAndEnterClosesThem) {
    auto w = test::NewWindow();
    TFProperty d(w.get());
    QString focused = "none";
    QTimer::singleShot(0, &d, [&] {
        if (!QTest::qWaitForWindowActive(&d))
            return d.done(0);
        focused = QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // Should the keys go astray, the dialog still ends.
    QTimer::singleShot(10000, &d, [&] { d.done(0); });
    d.ShowFiles("NOTE\nGAMES\n", 152, 2);
    EXPECT_EQ(focused.toStdString(), "Button1");
    EXPECT_EQ(d.result(), 1);
}
