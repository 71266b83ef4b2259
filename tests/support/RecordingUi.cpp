/*
 * Implements a scripted Ui for tests. The expect methods append entries to a queue, and take
 * matches each box the program shows against the front entry and returns that entry's answer.
 * Every box, matched or not, is appended to shown with the answer it got, so a test can inspect
 * the texts afterwards. A mismatch fails the test and is counted, but the front entry is still
 * used up, so later boxes keep lining up with later entries. ScopedRecordingUi installs the object
 * for its lifetime and fails the test if any scripted box was never shown.
 */
#include "RecordingUi.h"

#include <chrono>
#include <thread>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
const char* KindName(RecordingUi::Kind kind)
{
    switch (kind) {
    case RecordingUi::Kind::Message: return "message";
    case RecordingUi::Kind::OkCancel: return "OK/Cancel question";
    case RecordingUi::Kind::YesNo: return "Yes/No question";
    case RecordingUi::Kind::Error: return "error box";
    }
    return "box";
}
}  // namespace

RecordingUi& RecordingUi::expectMessage(std::string text)
{
    script_.push_back({Kind::Message, std::move(text), false, {}});
    return *this;
}

RecordingUi& RecordingUi::expectOkCancel(std::string text, bool ok)
{
    script_.push_back({Kind::OkCancel, std::move(text), ok, {}});
    return *this;
}

RecordingUi& RecordingUi::expectYesNo(std::string text, bool yes)
{
    script_.push_back({Kind::YesNo, std::move(text), yes, {}});
    return *this;
}

RecordingUi& RecordingUi::expectError(std::string text)
{
    script_.push_back({Kind::Error, std::move(text), false, {}});
    return *this;
}

bool RecordingUi::take(Kind kind, const std::string& text)
{
    // Unscripted or mismatched boxes answer false, that is Cancel or No.
    bool answer = false;
    if (script_.empty()) {
        ++unexpected_;
        ADD_FAILURE() << "unexpected " << KindName(kind) << ": \"" << text << "\"";
    } else if (script_.front().kind != kind ||
               (!script_.front().text.empty() && script_.front().text != text)) {
        ++unexpected_;
        ADD_FAILURE() << "expected " << KindName(script_.front().kind) << " \"" << script_.front().text
                      << "\", got " << KindName(kind) << " \"" << text << "\"";
        // The mismatched entry is dropped anyway; otherwise every later box would be compared
        // against the wrong entry.
        script_.pop_front();
    } else {
        answer = script_.front().answer;
        script_.pop_front();
    }
    shown.push_back({kind, text, answer, {}});
    return answer;
}

void RecordingUi::showMessage(const std::string& text)
{
    take(Kind::Message, text);
}

bool RecordingUi::askOkCancel(const std::string& text)
{
    return take(Kind::OkCancel, text);
}

bool RecordingUi::askYesNo(const std::string& text, const std::string& caption)
{
    const bool answer = take(Kind::YesNo, text);
    // The caption is filled in after take, because take is what appends the entry to shown.
    shown.back().caption = caption;
    return answer;
}

void RecordingUi::showError(const std::string& text)
{
    take(Kind::Error, text);
}

void RecordingUi::processEvents()
{
    ++pumps;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void RecordingUi::sleepMs(int ms)
{
    sleeps.push_back(ms);
    // Whatever realSleep says, the wait is recorded first, and onSleep still runs for a zero or
    // negative wait.
    if (realSleep && ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (onSleep)
        onSleep(ms);
}

void RecordingUi::terminate(int exitCode)
{
    // Throwing instead of exiting unwinds back to the test, which can catch TerminateCalled and
    // check the code.
    throw TerminateCalled{exitCode};
}

ScopedRecordingUi::ScopedRecordingUi()
{
    setUi(&ui_);
}

ScopedRecordingUi::~ScopedRecordingUi()
{
    // The Ui is removed before the script check so that no later code reaches this object once it
    // is being destroyed.
    setUi(nullptr);
    if (!ui_.allExpectedShown())
        ADD_FAILURE() << "an expected box was never shown";
}
