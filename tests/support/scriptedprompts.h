/*
 * Stands in for the program's prompts during tests: the constructor installs the object with
 * setPrompts, and the destructor removes it. Each kind of request takes its answers first-in
 * first-out from its own queue, which the test fills with the answer* calls before running the
 * code. Messages, file and save titles, URLs and programs are recorded as they arrive. A file,
 * save, folder, text or dialog request with an empty queue is logged in unexpected and cancelled.
 * Messages fall back to the answerAllMessages value, or to Cancel for questions and Ok otherwise.
 * Afterwards a test checks unexpected and allAnswersUsed.
 */
#pragma once

#include "data/prompts.h"

#include <QDialog>
#include <QList>

#include <deque>
#include <functional>
#include <optional>

namespace tarvik::test {

// Answers every prompt from a script and records what was shown. A prompt
// without a scripted answer is recorded as unexpected and answered with Cancel.
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString text;
        int kind;
        QString detail;
        QString caption; // the box's caption: the kind's own unless the caller named one
    };

    // The destructor sets nullptr without checking which object is installed. If two instances
    // overlap, none is installed once the inner one is destroyed.
    ScriptedPrompts() { setPrompts(this); }
    ~ScriptedPrompts() override { setPrompts(nullptr); }

    // Scripts.
    void answerMessages(std::initializer_list<int> answers) { m_messageAnswers.insert(m_messageAnswers.end(), answers); }
    // The default is used only after the queued answers run out. Setting it also stops unanswered
    // questions from being logged as unexpected.
    void answerAllMessages(int answer) { m_defaultMessage = answer; }
    void answerFile(const QString &file) { m_fileAnswers.push_back(file); }
    void answerSave(const QString &file, int filterIndex) { m_saveAnswers.push_back(SaveChoice{file, filterIndex}); }
    void answerFolder(const QString &folder) { m_folderAnswers.push_back(folder); }
    // std::nullopt scripts a prompt that the user cancels; a value scripts the text the user
    // typed.
    void answerText(std::optional<QString> text) { m_textAnswers.push_back(std::move(text)); }
    // A dialog handler gets the dialog (already built, not yet shown) and returns its result code.
    void answerDialog(std::function<int(QDialog &)> handler) { m_dialogAnswers.push_back(std::move(handler)); }

    // Records.
    QList<Shown> shown;
    QStringList unexpected;
    QStringList fileDialogs;   // titles of file dialogs
    QList<QUrl> openedUrls;
    QStringList startedPrograms;
    bool urlOpens = true;
    bool programsStart = true;

    QStringList texts() const
    {
        QStringList t;
        for (const auto &s : shown)
            t << s.text;
        return t;
    }
    void clear()
    {
        shown.clear();
        unexpected.clear();
    }

    // The kind's own caption from msgCaption is filled in here, so plain and captioned messages
    // are recorded and answered the same way.
    int message(const QString &text, int kind, const QString &detail) override
    {
        return captionedMessage(msgCaption(kind), text, kind, detail);
    }
    int captionedMessage(const QString &caption, const QString &text, int kind, const QString &detail) override
    {
        shown.append({text, kind, detail, caption});
        // Queued answers come before the default. Example: answerMessages({MsgOk}) with
        // answerAllMessages(MsgCancel) answers the first message Ok and every later one Cancel.
        if (!m_messageAnswers.empty()) {
            int a = m_messageAnswers.front();
            m_messageAnswers.pop_front();
            return a;
        }
        // Only a question counts as unexpected. Any other kind with nothing scripted gets MsgOk
        // without a record in unexpected.
        if (kind == MsgQuestion && !m_defaultMessage)
            unexpected << QStringLiteral("question: ") + text;
        return m_defaultMessage.value_or(kind == MsgQuestion ? MsgCancel : MsgOk);
    }
    // The title is recorded before the queue is checked, so fileDialogs also lists dialogs that
    // went unanswered. An empty string is how a cancelled open dialog is reported.
    QString openFile(const QString &title, const QString &, const QStringList &) override
    {
        fileDialogs << title;
        if (m_fileAnswers.empty()) {
            unexpected << QStringLiteral("open file: ") + title;
            return {};
        }
        QString f = m_fileAnswers.front();
        m_fileAnswers.pop_front();
        return f;
    }
    std::optional<SaveChoice> saveFile(const QString &title, const QString &, const QString &, const QStringList &,
                                       int) override
    {
        fileDialogs << title;
        if (m_saveAnswers.empty()) {
            unexpected << QStringLiteral("save file: ") + title;
            return std::nullopt;
        }
        auto c = m_saveAnswers.front();
        m_saveAnswers.pop_front();
        // A scripted save answer with an empty file name plays a cancelled dialog. It uses up the
        // answer and returns nullopt without a record in unexpected.
        if (c.file.isEmpty())
            return std::nullopt;
        return c;
    }
    QString folder(const QString &title, const QString &) override
    {
        if (m_folderAnswers.empty()) {
            unexpected << QStringLiteral("folder: ") + title;
            return {};
        }
        QString f = m_folderAnswers.front();
        m_folderAnswers.pop_front();
        return f;
    }
    std::optional<QString> text(const QString &title, const QString &, const QString &, bool) override
    {
        if (m_textAnswers.empty()) {
            unexpected << QStringLiteral("text: ") + title;
            return std::nullopt;
        }
        // The value is copied out before pop_front, because popping destroys the optional that
        // holds it.
        const bool given = m_textAnswers.front().has_value();
        const QString t = given ? *m_textAnswers.front() : QString();
        m_textAnswers.pop_front();
        return given ? std::optional<QString>(t) : std::nullopt;
    }
    // The handler can fill in the built dialog's fields and return Accepted. Without a handler the
    // dialog is never shown and counts as Rejected.
    int execDialog(QDialog &dialog) override
    {
        if (m_dialogAnswers.empty()) {
            unexpected << QStringLiteral("dialog: ") + dialog.windowTitle();
            return QDialog::Rejected;
        }
        auto h = std::move(m_dialogAnswers.front());
        m_dialogAnswers.pop_front();
        return h(dialog);
    }
    // Nothing is opened. Setting urlOpens or programsStart to false lets a test play a failed open
    // or start.
    bool openUrl(const QUrl &url) override
    {
        openedUrls << url;
        return urlOpens;
    }
    bool startProgram(const QString &program, const QStringList &) override
    {
        startedPrograms << program;
        return programsStart;
    }

    // Only the queues are checked; a default set by answerAllMessages never counts as an unused
    // answer.
    bool allAnswersUsed() const
    {
        return m_messageAnswers.empty() && m_fileAnswers.empty() && m_saveAnswers.empty() && m_folderAnswers.empty()
            && m_textAnswers.empty() && m_dialogAnswers.empty();
    }

private:
    std::deque<int> m_messageAnswers;
    std::optional<int> m_defaultMessage;
    std::deque<QString> m_fileAnswers;
    std::deque<SaveChoice> m_saveAnswers;
    std::deque<QString> m_folderAnswers;
    std::deque<std::optional<QString>> m_textAnswers;
    std::deque<std::function<int(QDialog &)>> m_dialogAnswers;
};

} // namespace tarvik::test
