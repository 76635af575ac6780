// Mailing lists: the message as it reaches an SMTP server on this machine
// (encoded subject, body, sender, attachment), encryption required unless the
// list allows clear text, the time-out honoured, and the password kept
// scrambled in its column on a real database.
#include "flow_fixture.h"
#include "flow_mail_export_dlg.h"
#include "flow_mail_export_form.h"
#include "refbooks_constants.h"
#include "flow_pd_mail_export.h"
#include "qdl_controls.h"
#include "local_peer.h"
#include "smtp_peer.h"
#include "modal_driver.h"
#include "ui_service.h"
#include <QStringDecoder>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace flowfx;

namespace {

// Each Russian letter becomes one byte in this encoding, so for such texts the number of
// characters is also the number of bytes.
QByteArray cp1251(const QString &Text)
{
    QStringEncoder e("windows-1251");
    return e(Text);
}

QString fromCp1251(const QByteArray &Bytes)
{
    QStringDecoder d("windows-1251");
    return d(Bytes);
}

// The value of a header of a message (folded lines joined), empty when absent.
QByteArray header(const QByteArray &Message, const QByteArray &Name)
{
    // Only the part before the first blank line is searched, so a body line that looks like a
    // header is not taken for one.
    const QByteArray head = Message.left(Message.indexOf("\r\n\r\n"));
    QByteArray value;
    bool in = false;
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        // A line starting with a blank or a tab continues the header above it. The line break is
        // kept in the value, so that decodeWords can split it into words again.
        if (in && (l.startsWith(' ') || l.startsWith('\t'))) {
            value += "\r\n" + l;
            continue;
        }
        in = l.toLower().startsWith(Name.toLower() + ':');
        if (in)
            value = l.mid(Name.size() + 1).trimmed();
    }
    return value;
}

// Takes a folded header value apart, checks the form of each encoded word and decodes the joined
// bytes in one go.
QString decodeWords(const QByteArray &Value)
{
    QByteArray bytes;
    for (QByteArray word : Value.split('\n')) {
        word = word.trimmed();
        EXPECT_TRUE(word.startsWith("=?Windows-1251?B?") && word.endsWith("?=")) << word.toStdString();
        // A word of 42 bytes is the longest that fits: they make 56 Base64 characters, and the 19
        // around them bring it to exactly 75.
        EXPECT_LE(word.size(), 75);
        // The opening =?Windows-1251?B? takes 17 characters and the closing ?= takes 2, hence the
        // start at 17 and the length less 19.
        bytes += QByteArray::fromBase64(word.mid(17, word.size() - 19));
    }
    return fromCp1251(bytes);
}

class MailExport : public FlowTest
{
protected:
    static void SetUpTestSuite()
    {
        FlowTest::SetUpTestSuite();
        makeDatabase({&TpdFlowMailExport::staticMetaObject});
    }
    void SetUp() override
    {
        FlowTest::SetUp();
        // Empties the table before each test, because the queries below read it without a
        // condition and expect only the rows of their own test.
        wipe({"flow_mail_export"});
    }
    // Makes an unsaved mailing list aimed at a server on this machine. It has two recipients, one
    // of them with a display name, and allows clear text, so a test of the encryption rule has to
    // switch that off.
    std::unique_ptr<TpdFlowMailExport> list(quint16 Port)
    {
        auto m = std::make_unique<TpdFlowMailExport>(session);
        m->SetSmtpHost(QStringLiteral("127.0.0.1"));
        m->SetSmtpPort(Port);
        m->SetAddress(QStringLiteral("boss@firm.ru, Кассир <cash@firm.ru>"));
        m->SetFromMail(QStringLiteral("robot@firm.ru"));
        m->SetFromName(QStringLiteral("Велтра"));
        m->SetLogin(QStringLiteral("robot"));
        m->SetPassword(QStringLiteral("s3cret"));
        m->SetSubject(QStringLiteral("Отчёт за март"));
        m->SetMessageText(QStringLiteral("Добрый день."));
        m->SetAllowPlainText(1);
        m->SetTimeOut(5000);
        return m;
    }
};

TEST_F(MailExport, Base64FollowsTheStandard)
{
    // Lengths from zero to six go through each case of padding twice: none, one and two equals
    // signs. Each pair is checked in both directions.
    const QList<QPair<QByteArray, QString>> vectors = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto &v : vectors) {
        EXPECT_EQ(EncodeBase64(v.first), v.second);
        EXPECT_EQ(DecodeBase64(v.second), v.first);
    }
    // Foreign characters are skipped; the first "=" ends the text.
    EXPECT_EQ(DecodeBase64(QStringLiteral("Zm9v\r\nYmFy")), QByteArray("foobar"));
    EXPECT_EQ(DecodeBase64(QStringLiteral("Zg==Zm9v")), QByteArray("f"));
}

TEST_F(MailExport, HeaderTextsBecomeEncodedWordsOfAtMost75Characters)
{
    EXPECT_EQ(EncodeHeaderWords(QStringLiteral("Отчёт")), "=?Windows-1251?B?" + cp1251(QStringLiteral("Отчёт")).toBase64() + "?=");
    // An empty text still gives one complete word with nothing between its opening and closing
    // marks.
    EXPECT_EQ(EncodeHeaderWords(QString()), QByteArray("=?Windows-1251?B?" "?="));
    // 42 bytes fill one word exactly; one more starts a second.
    for (int length : {41, 42, 43, 130}) {
        const QString text = QString(length, QChar(0x0416));
        const QByteArray words = EncodeHeaderWords(text);
        // Adding 41 before dividing by 42 rounds up: lengths 41 and 42 give one word, 43 gives two
        // and 130 gives four.
        EXPECT_EQ(words.count("=?Windows-1251?B?"), (length + 41) / 42);
        EXPECT_EQ(decodeWords(words), text);
    }
}

// The parts stand in a fixed order: the list's own text, the text passed in, the addition and the
// signature. An empty part is left out together with its line break, so no blank line appears in
// its place.
TEST_F(MailExport, TheBodyIsMadeOfTheTextsThatAreSet)
{
    TpdFlowMailExport m(session);
    m.SetMessageText(QStringLiteral("Начало"));
    EXPECT_EQ(m.Body(QString()), QStringLiteral("Начало"));
    m.SetMessageTextAdd(QStringLiteral("Добавка"));
    m.SetSignature(QStringLiteral("Подпись"));
    EXPECT_EQ(m.Body(QStringLiteral("Текст")), QStringLiteral("Начало\r\nТекст\r\nДобавка\r\nПодпись"));
    EXPECT_EQ(m.Body(QString()), QStringLiteral("Начало\r\nДобавка\r\nПодпись"));

    // An empty name or company drops its whole line, while the greeting lines stay.
    EXPECT_EQ(TpdFlowMailExport::BuildSignature(QString(), QStringLiteral("a@b.ru"), QString()),
              QStringLiteral("---------\r\nC уважением,\r\n  mailto: a@b.ru"));
    EXPECT_EQ(TpdFlowMailExport::BuildSignature(QStringLiteral("Анна"), QStringLiteral("a@b.ru"), QStringLiteral("ООО Ромашка")),
              QStringLiteral("---------\r\nC уважением,\r\n  Анна\r\n  mailto: a@b.ru\r\n  ООО Ромашка"));
    // The first letter is the Latin C.
    EXPECT_EQ(TpdFlowMailExport::BuildSignature(QString(), QString(), QString()).at(11), QLatin1Char('C'));
}

TEST_F(MailExport, ThePasswordIsKeptScrambled)
{
    TpdFlowMailExport m(session);
    m.SetAddress(QStringLiteral("a@b.ru"));
    m.SetPassword(QStringLiteral("Пароль 1"));
    m.Save();
    session->Commit();
    // Reads the column directly, past the object that turns it back into the password. The stored
    // text must be there but must not contain the readable word.
    const QString stored = valueOf(QStringLiteral("select FPassword from flow_mail_export")).toString();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(QStringLiteral("Пароль")));
    // A second session loads the list from the committed row, so the password it returns was
    // rebuilt from the column and not taken from the object that set it.
    std::unique_ptr<TSDSession> other(openSecond());
    std::unique_ptr<TpdFlowMailExport> back(TPDObject::CreateById<TpdFlowMailExport>(other.get(), m.GetID()));
    EXPECT_EQ(back->Password(), QStringLiteral("Пароль 1"));
}

TEST_F(MailExport, AMessageReachesTheServer)
{
    ScriptedUi ui;
    // The server writes what it receives in here. It is declared before the server, so that it is
    // still there when the server is destroyed.
    Heard heard;
    LocalPeer server(smtpServer(heard));
    auto m = list(server.port());
    // The arguments are the extra text, the path of an attachment and whether to show errors to
    // the user. On failure the assertion prints LastError.
    ASSERT_TRUE(m->SendMail(QString(), QString(), true)) << m->LastError().toStdString();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(heard.user, QByteArray("robot"));
    EXPECT_EQ(heard.password, QByteArray("s3cret"));
    // The address field is split at the comma, and only the addresses go to the server, in angle
    // brackets and without the display name.
    EXPECT_EQ(heard.recipients, (QStringList{QStringLiteral("<boss@firm.ru>"), QStringLiteral("<cash@firm.ru>")}));
    EXPECT_EQ(header(heard.data, "Subject"), "=?Windows-1251?B?" + cp1251(QStringLiteral("Отчёт за март")).toBase64() + "?=");
    EXPECT_EQ(header(heard.data, "From"), QByteArray("robot@firm.ru"));
    // The display name goes with the login into Sender, while From holds the bare address. This
    // name is not plain ASCII, so it is written as an encoded word.
    EXPECT_EQ(header(heard.data, "Sender"), EncodeHeaderWords(QStringLiteral("Велтра")) + " <robot>");
    EXPECT_EQ(header(heard.data, "Content-Type"), QByteArray("text/plain; charset=windows-1251"));
    // With no extras the body is the saved text exactly.
    EXPECT_EQ(heard.data.mid(heard.data.indexOf("\r\n\r\n") + 4), cp1251(QStringLiteral("Добрый день.")) + "\r\n");

    // A plain display name is quoted; a missing attachment is left out.
    m->SetFromName(QStringLiteral("Robot \"R\""));
    ASSERT_TRUE(m->SendMail(QStringLiteral("Итог"), QStringLiteral("/nonexistent/report.pdf"), true));
    // The name is put in quotes, and each quote inside it gets a backslash.
    EXPECT_EQ(header(heard.data, "Sender"), QByteArray("\"Robot \\\"R\\\"\" <robot>"));
    EXPECT_EQ(header(heard.data, "Content-Type"), QByteArray("text/plain; charset=windows-1251"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'x'));
    // Closed before sending, so that the bytes are on disk when the attachment is read.
    f.close();
    ASSERT_TRUE(m->SendMail(QString(), file, true));
    EXPECT_TRUE(header(heard.data, "Content-Type").startsWith("multipart/mixed"));
    // Base64 in lines of 76 characters.
    const QByteArray encoded = QByteArray(100, 'x').toBase64();
    // 100 bytes make 136 Base64 characters, which are split into one line of 76 and one of 60.
    EXPECT_TRUE(heard.data.contains(encoded.left(76) + "\r\n" + encoded.mid(76) + "\r\n"));
}

// The local server is spoken to without encryption, so with clear text forbidden the sending has
// to stop before the login and before any message data.
TEST_F(MailExport, WithoutPermissionNothingGoesInClearText)
{
    ScriptedUi ui;
    Heard heard;
    LocalPeer server(smtpServer(heard));
    auto m = list(server.port());
    m->SetAllowPlainText(0);
    // With false as the last argument the failure is told only by the result: no message may be
    // shown.
    EXPECT_FALSE(m->SendMail(QString(), QString(), false));
    EXPECT_FALSE(heard.commands.contains(QStringLiteral("AUTH")));
    EXPECT_TRUE(heard.data.isEmpty());
    EXPECT_TRUE(ui.messages().isEmpty());
    // Asked to show errors, the user sees the failure; the password is not in it.
    EXPECT_FALSE(m->SendMail(QString(), QString(), true));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().startsWith(QStringLiteral("ERROR: ")));
    EXPECT_FALSE(ui.messages().first().contains(QStringLiteral("s3cret")));
}

TEST_F(MailExport, ALineBreakInAnAddressTheSenderOrTheLoginSendsNothing)
{
    ScriptedUi ui;
    // Passed on as it is, this would end the current line, and the server would read the rest as
    // further commands.
    Heard heard;
    LocalPeer server(smtpServer(heard));
    const QString injected = QStringLiteral("\r\nRCPT TO:<spy@evil.ru>\r\nDATA\r\n");
    const struct
    {
        const char *field;
        // A pointer to the setter lets one loop put the same text into three different fields.
        void (TpdFlowMailExport::*set)(const QString &);
        QString caption;
    } cases[] = {
        {"Address", &TpdFlowMailExport::SetAddress, QStringLiteral("Address")},
        {"FromMail", &TpdFlowMailExport::SetFromMail, QStringLiteral("From Address")},
        {"Login", &TpdFlowMailExport::SetLogin, QStringLiteral("Login")},
    };
    for (const auto &c : cases) {
        // Both records are cleared on each pass, so that a command or message from the previous
        // field is not counted for this one.
        heard = Heard();
        ui.clear();
        auto m = list(server.port());
        ((*m).*c.set)(QStringLiteral("robot@firm.ru") + injected);
        EXPECT_FALSE(m->SendMail(QString(), QString(), true)) << c.field;
        // Not one command may reach the server, so the value has to be checked before the SMTP
        // exchange begins.
        EXPECT_TRUE(heard.commands.isEmpty()) << c.field << ": " << heard.commands.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("ERROR: В поле «") + c.caption +
                                             QStringLiteral("» есть перевод строки или другой управляющий знак. Такое "
                                                            "значение нельзя передать почтовому серверу: исправьте его.")})
            << c.field;
    }
}

TEST_F(MailExport, ASilentServerEndsTheSendingAfterTheTimeOut)
{
    ScriptedUi ui;
    // Accepts the connection and stays silent for up to three seconds, far longer than the 300
    // milliseconds allowed below, so the client has to be the one to give up.
    LocalPeer server([](QTcpSocket &S) { S.waitForReadyRead(3000); });
    auto m = list(server.port());
    m->SetTimeOut(300);
    EXPECT_FALSE(m->SendMail(QString(), QString(), false));
    EXPECT_FALSE(m->LastError().isEmpty());
}

// Runs the mailing-list dialog on List; Act drives it as a user would.
int runDialog(TpdFlowMailExport *List, const std::function<void(TFlowMailExportDlg &)> &Act)
{
    // Set up before the dialog is shown, because ShowEditDialog returns only after the dialog has
    // been closed. The parameters on the stack live for just as long.
    testfx::driveModal<TFlowMailExportDlg>(Act);
    TParamsEdit params;
    params.Object = List;
    params.EditMode = emEdit;
    return ShowEditDialog(TFormClassOf<TFlowMailExportDlg>(), &params);
}

TEST_F(MailExport, TheDialogBuildsTheSignatureAndHandsOverTheAttachmentFormat)
{
    ScriptedUi ui;
    auto m = std::make_unique<TpdFlowMailExport>(session);
    m->SetAddress(QStringLiteral("a@b.ru"));
    m->Save();
    session->Commit();

    const int result = runDialog(m.get(), [](TFlowMailExportDlg &d) {
        // The star is taken out and only the first three words are compared, so the check does not
        // depend on what else the title contains.
        EXPECT_EQ(d.windowTitle().remove(QLatin1Char('*')).section(QLatin1Char(' '), 0, 2), QStringLiteral("Export to e-mail"));
        EXPECT_EQ(d.cbTypeExport->currentIndex(), -1);
        d.edFromMail->setFocus();
        QTest::keyClicks(d.edFromMail, QStringLiteral("robot@firm.ru"));
        d.edPassword->setFocus();
        QTest::keyClicks(d.edPassword, QStringLiteral("pw1"));
        QTest::mouseClick(d.btnBuild, Qt::LeftButton);
        // The signature is built from the address just typed, before anything is saved. The editor
        // shows plain line feeds, while the property checked after OK holds carriage returns as
        // well.
        EXPECT_EQ(d.edSignature->toPlainText(), QStringLiteral("---------\nC уважением,\n  mailto: robot@firm.ru"));
        d.cbTypeExport->setCurrentIndex(1);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m->TypeExport(), 1);
    EXPECT_EQ(m->Signature(), QStringLiteral("---------\r\nC уважением,\r\n  mailto: robot@firm.ru"));
    m->Save();
    session->Commit();
    // Saving and reading back in another session shows that the password typed into the dialog
    // survives the scrambling, and the raw column shows that it is not stored as typed.
    std::unique_ptr<TSDSession> other(openSecond());
    std::unique_ptr<TpdFlowMailExport> back(TPDObject::CreateById<TpdFlowMailExport>(other.get(), m->GetID()));
    EXPECT_EQ(back->Password(), QStringLiteral("pw1"));
    EXPECT_NE(valueOf(QStringLiteral("select FPassword from flow_mail_export")).toString(), QStringLiteral("pw1"));

    // OK on an unchanged list still saves it; the format starts from no choice.
    EXPECT_EQ(runDialog(back.get(), [](TFlowMailExportDlg &d) {
                  EXPECT_EQ(d.cbTypeExport->currentIndex(), -1);
                  QTest::mouseClick(d.btnOk, Qt::LeftButton);
              }),
              1);
    // The list had handed over format 1 in the earlier dialog. Left untouched this time, the box
    // hands over -1, so a caller must expect no choice.
    EXPECT_EQ(back->TypeExport(), -1);
}

TEST_F(MailExport, TheDialogKeepsLineBreaksAndNumbersOutOfRangeOutAndStaysOpen)
{
    ScriptedUi ui;
    auto m = std::make_unique<TpdFlowMailExport>(session);
    m->SetAddress(QStringLiteral("a@b.ru"));
    m->Save();
    session->Commit();
    // Values are gathered while the dialog is open and compared after it has closed: the address,
    // the port, and then one visibility mark for each of the four bad values.
    QStringList seen;
    const int result = runDialog(m.get(), [&](TFlowMailExportDlg &d) {
        // A pasted line break is not taken.
        QApplication::clipboard()->setText(QStringLiteral("x@y.ru\r\nRCPT TO:<spy@evil.ru>"));
        d.edAddress->setFocus();
        d.edAddress->selectAll();
        QTest::keyClick(d.edAddress, Qt::Key_V, Qt::ControlModifier);
        seen << d.edAddress->text();
        // A number a 32-bit field would wrap is refused as it is typed.
        d.edPort->setFocus();
        d.edPort->clear();
        // This is 2 to the power of 32 plus 25, so a field that wrapped at 32 bits would quietly
        // turn it into port 25.
        QTest::keyClicks(d.edPort, QStringLiteral("4294967321"));
        // Moving the focus away ends the editing of the port, after which the field shows 0 and
        // not the refused number.
        d.edHost->setFocus();
        seen << d.edPort->text();
        // Values out of range, or a line break that came another way, keep the dialog open.
        const struct
        {
            const char *field;
            QVariant value;
        } bad[] = {
            {"SmtpPort", -5},
            {"SmtpPort", 70000},
            {"TimeOut", -1},
            {"Login", QStringLiteral("robot\r\nDATA")},
        };
        for (const auto &b : bad) {
            // Writes through the binder and not the editor, so the value gets past the checks made
            // while typing and only the one behind OK is left to stop it.
            d.Binder->SetFieldValue(QString::fromLatin1(b.field), b.value);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
            seen << QString::number(d.isVisible());
            // Puts an allowed value back, so that the next pass fails on its own field alone and
            // the last OK can close the dialog.
            d.Binder->SetFieldValue(QString::fromLatin1(b.field), QString::fromLatin1(b.field) == QLatin1String("Login")
                                                                       ? QVariant(QStringLiteral("robot"))
                                                                       : QVariant(0));
        }
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a@b.ru"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
                                 QStringLiteral("1"), QStringLiteral("1")}));
    // One message comes from typing the port and one from each of the four refused values, in that
    // order. The port text appears twice, once for -5 and once for 70000.
    EXPECT_EQ(ui.messages(),
              (QStringList{QStringLiteral("Число 4294967321 вне допустимых границ: от -2147483648 до 2147483647"),
                           QStringLiteral("Порт — число от 1 до 65535 (0 или пусто — порт по умолчанию)."),
                           QStringLiteral("Порт — число от 1 до 65535 (0 или пусто — порт по умолчанию)."),
                           QStringLiteral("Время ожидания (Time out) не может быть отрицательным: 0 — по умолчанию, иначе "
                                          "миллисекунды."),
                           QStringLiteral("В поле «Login» есть перевод строки или другой управляющий знак. Такое значение "
                                          "нельзя передать почтовому серверу: исправьте его.")}));
    EXPECT_EQ(m->Address(), QStringLiteral("a@b.ru"));
    EXPECT_EQ(m->Login(), QStringLiteral("robot"));
}

TEST_F(MailExport, TheListWindowAddsAndEditsMailingListsThroughTheDialog)
{
    ScriptedUi ui;
    {
        TpdFlowMailExport first(session);
        first.SetAddress(QStringLiteral("first@firm.ru"));
        first.Save();
        session->Commit();
    }
    // The window looks for its settings files here (there are none).
    SetUserConstValue(QStringLiteral("FORM_FOLDER"), testfx::TempFirebird::shared().folder());
    // Declared before the window that is given its address, so it is destroyed after it.
    TParamsCxGrid params;
    auto *w = new TFlowMailExport(nullptr, QStringLiteral("DEF"));
    std::unique_ptr<TFlowMailExport> window(w);
    w->SetParams(&params);
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Список адресов"));
    // The edit action works on the current row, so the list must have one before it is triggered.
    ASSERT_TRUE(w->CurrentObject());

    // Edit: the dialog saves the change and the window commits it.
    auto editSubject = [](TFlowMailExportDlg &d) {
        d.edSubject->setFocus();
        QTest::keyClicks(d.edSubject, QStringLiteral("Summary"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    };
    // The driver has to be in place before the action, since triggering it does not return until
    // the dialog has closed.
    testfx::driveModal<TFlowMailExportDlg>(editSubject);
    w->aEdit->trigger();
    EXPECT_EQ(valueOf(QStringLiteral("select Subject from flow_mail_export")).toString(), QStringLiteral("Summary"));

    // Insert: a new list from the dialog; a cancelled one adds nothing.
    testfx::driveModal<TFlowMailExportDlg>([](TFlowMailExportDlg &d) {
        d.edAddress->setFocus();
        QTest::keyClicks(d.edAddress, QStringLiteral("new@firm.ru"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    w->aInsert->trigger();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from flow_mail_export")).toInt(), 2);
    // After OK the list must stand on the row just added, not on the one that was current before.
    ASSERT_TRUE(w->CurrentObject());
    EXPECT_EQ(w->CurrentObject()->property("Address").toString(), QStringLiteral("new@firm.ru"));
    testfx::driveModal<TFlowMailExportDlg>([&ui](TFlowMailExportDlg &d) {
        // The answer is queued before the click, so that it is ready for a question asked while
        // the dialog is being cancelled.
        ui.answers.push_back(UiButton::No);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    w->aInsert->trigger();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from flow_mail_export")).toInt(), 2);
}

} // namespace
