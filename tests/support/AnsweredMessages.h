#pragma once

#include "platform/core/MessageBox.h"

#include <QStringList>

// A fixture part that shows no message box: every text shown is kept in
// `messages`, a question is answered Yes or No by `answerYes`, anything
// else with OK. Not copyable: the presenter holds `this`.
class AnsweredMessages {
public:
    AnsweredMessages() = default;
    AnsweredMessages(const AnsweredMessages&) = delete;
    AnsweredMessages& operator=(const AnsweredMessages&) = delete;

protected:
    bool answerYes = true;
    QStringList messages;

private:
    platform::ScopedMessagePresenter m_presenter{[this](const platform::MessageBox::Request& request) {
        messages << request.text;
        if (!request.askYesNo)
            return platform::MessageBox::Button::Ok;
        return answerYes ? platform::MessageBox::Button::Yes : platform::MessageBox::Button::No;
    }};
};
