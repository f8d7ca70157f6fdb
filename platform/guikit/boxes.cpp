// Message boxes and the wait box.
#include "platform/guikit/guikit_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace gui {

using namespace detail;

namespace {

// The box stands over the window in front.
QWidget* activeOwner() { return topWindow(); }

// One message box, modal, in a loop of the kit; returns the role of the button
// that closed it (the escape button's for the close box).
QMessageBox::ButtonRole messageBox(QMessageBox::Icon icon, const char* iconName, const std::string& text,
                                   const std::string& title, bool yesNo, bool noByDefault = false)
{
    ensureApp();
    // Held by a guarded pointer: an owner that goes away takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(icon, toQ(title), toQ(text), QMessageBox::NoButton, activeOwner());
    // The captions are fixed Spanish words; captionMatches is what tests press them by.
    if (yesNo) {
        QPushButton* yes = box->addButton(QStringLiteral("&S\u00ED"), QMessageBox::YesRole);
        QPushButton* no = box->addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        box->setDefaultButton(noByDefault ? no : yes);
        // "No" is also the escape button, so Escape or closing the box reports NoRole and a yes/no
        // box answers false.
        box->setEscapeButton(no);
    } else {
        QPushButton* ok = box->addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        // "Aceptar" is both default and escape button, so Enter, Escape and closing all end the
        // box the same way.
        box->setEscapeButton(ok);
    }
    box->setWindowModality(Qt::ApplicationModal);
    KitLoop loop;
    // The loop ends either when the box finishes or when it is destroyed, for instance with its
    // owner; without the second connection the loop would never return in that case.
    QObject::connect(box, &QDialog::finished, box, [&loop] { loop.quit(); });
    QObject::connect(box, &QObject::destroyed, [&loop] { loop.quit(); });
    box->show();
    QPointer<QMessageBox> pb = box;
    // The hook gets a Shown record of the box; every callback checks the guarded pointer first,
    // since the box may be gone by the time a test calls it.
    queueHook(box, [pb, iconName] {
        Shown s;
        s.kind = Shown::MessageBox;
        if (!pb) return s;
        s.title = fromQ(pb->windowTitle());
        s.text = fromQ(pb->text());
        s.icon = iconName;
        s.width = pb->width();
        s.height = pb->height();
        // Clicks the first button whose caption matches; with no match, or with the box already
        // gone, it throws.
        s.press = [pb](const std::string& caption) {
            if (pb)
                for (QAbstractButton* b : pb->buttons())
                    if (captionMatches(fromQ(b->text()), caption)) {
                        b->click();
                        return;
                    }
            throw std::runtime_error("no button \"" + caption + "\" in the message box");
        };
        s.key = [pb](int k) {
            if (pb) sendKey(pb, k);
        };
        s.close = [pb] {
            if (pb) pb->close();
        };
        return s;
    });
    loop.exec();
    // RejectRole stands when the box vanished or no button was recorded as clicked, so a yes/no
    // caller then gets false.
    auto role = QMessageBox::RejectRole;
    if (box) {
        if (QAbstractButton* clicked = box->clickedButton()) role = box->buttonRole(clicked);
        box->hide();
        // Deleted explicitly because the owner would otherwise keep the finished box alive.
        delete box.data();
    }
    // Runs only after the box is hidden and deleted, so whatever it rethrows leaves no box on
    // screen.
    rethrowPending();
    return role;
}

}  // namespace

void MsgInfo(const std::string& text, const std::string& title)
{
    messageBox(QMessageBox::Information, "information", text, title, false);
}

void MsgStop(const std::string& text, const std::string& title)
{
    messageBox(QMessageBox::Critical, "stop", text, title, false);
}

void MsgAlert(const std::string& text, const std::string& title)
{
    messageBox(QMessageBox::Warning, "warning", text, title, false);
}

bool MsgYesNo(const std::string& text, const std::string& title)
{
    return messageBox(QMessageBox::Question, "question", text, title, true) == QMessageBox::YesRole;
}

bool MsgNoYes(const std::string& text, const std::string& title)
{
    // noByDefault makes "No" the default button, so Enter answers false.
    return messageBox(QMessageBox::Question, "question", text, title, true, true) == QMessageBox::YesRole;
}

// ---- wait box --------------------------------------------------------------------

namespace {

class WaitBox : public QWidget {
public:
    WaitBox(QWidget* parent, const QString& title, const QString& text)
        : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setWindowTitle(title);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(24, 16, 24, 16);
        label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        l->addWidget(label);
        // The box gets its final size here, before MsgRun centres it using that size.
        setMinimumWidth(260);
        adjustSize();
    }
    QLabel* label;
    // Set just before the box closes itself; until then closeEvent refuses every close.
    bool done = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Only the end of its action closes the box.
        if (done) e->accept();
        else e->ignore();
    }
};

}  // namespace

void MsgRun(const std::string& text, const std::string& title, const std::function<void()>& action)
{
    ensureApp();
    QPointer<WaitBox> box = new WaitBox(activeOwner(), toQ(title), toQ(text));
    box->setWindowModality(Qt::ApplicationModal);
    // Centred over a visible owner, otherwise over the primary screen's free area; with neither,
    // the box stays where it was placed.
    if (QWidget* p = box->parentWidget(); p && p->isVisible())
        box->move(centredOnScreen(p->frameGeometry(), box->size()));
    else if (QScreen* s = QGuiApplication::primaryScreen())
        box->move(centredOnScreen(s->availableGeometry(), box->size()));
    KitLoop loop;
    std::exception_ptr failure, hookFailure;
    WaitBox* b = box;
    QObject::connect(b, &QObject::destroyed, [&loop] { loop.quit(); });
    box->show();
    // The action starts once the box is up; an exception thrown by it (or by
    // the hook) is carried out of the loop and rethrown after the box closed.
    QTimer::singleShot(0, b, [&] {
        if (ShowHook hook = currentHook()) {
            try {
                Shown s;
                s.kind = Shown::WaitBox;
                s.title = title;
                s.text = text;
                s.width = b->width();
                s.height = b->height();
                // A wait box has no buttons, so press always throws, and key and close do nothing
                // because only the end of the action closes it.
                s.press = [](const std::string& caption) {
                    throw std::runtime_error("a wait box has no button \"" + caption + "\"");
                };
                s.key = [](int) {};
                s.close = [] {};
                hook(s);
            } catch (...) {
                hookFailure = std::current_exception();
            }
        }
        try {
            if (action) action();
        } catch (...) {
            failure = std::current_exception();
        }
        // The action may have destroyed the box, for instance through its owner, so it is checked
        // again.
        if (box) {
            box->done = true;
            box->close();
        }
        loop.quit();
    });
    loop.exec();
    if (box) {
        // done is set here as well, so the box closes even when the loop ended before the
        // callback's own close.
        box->done = true;
        box->hide();
        delete box.data();
    }
    // The action's failure outranks the hook's; only one is rethrown, and rethrowPending runs only
    // when neither failed.
    if (failure) std::rethrow_exception(failure);
    if (hookFailure) std::rethrow_exception(hookFailure);
    rethrowPending();
}

}  // namespace gui
