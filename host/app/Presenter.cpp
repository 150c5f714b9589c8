/*
 * The headless dialog toolkit. ShowModal prints a form when verbose, activates it and feeds it the
 * scripted actions until the form has a result. A form still open after that is closed with the
 * window's close command, and one summary line is printed. Which action list a form gets depends
 * only on whether it has a control named CheckBoxViewReport. ShowMessageBox answers boxes without
 * waiting for anyone and counts error boxes. The two Parse functions turn command-line words into
 * the action lists that ShowModal later replays. Every control is looked up by name, each time it
 * is needed.
 */
#include "Presenter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace hostapp {

using ui::ControlKind;

namespace {

// A value outside the listed enumerators falls through the switch and reads "control".
const char* KindWord(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label: return "label";
        case ControlKind::CheckBox: return "check box";
        case ControlKind::RadioButton: return "radio button";
        case ControlKind::Button: return "button";
        case ControlKind::Bevel: return "bevel";
    }
    return "control";
}

// Every result besides the four named ones, mrNone included, reads "None".
const char* ResultWord(int32_t result) {
    switch (result) {
        case ui::mrOK: return "OK";
        case ui::mrCancel: return "Cancel";
        case ui::mrYes: return "Yes";
        case ui::mrNo: return "No";
        default: return "None";
    }
}

// Linear search for an exact name match; -1 when absent, so callers check for a negative index
// before calling Control.
int32_t FindControl(ui::IDialogForm& form, const std::string& name) {
    for (int32_t i = 0; i < form.ControlCount(); ++i)
        if (name == form.Control(i)->Name()) return i;
    return -1;
}

// Each flag starts with a space, so an empty string means a plain control. Apply compares these
// strings before and after an action to find what changed, so any flag added here also shows up in
// its change lines.
std::string StateOf(ui::IDialogControl& control) {
    std::string state;
    if (control.Kind() == ControlKind::CheckBox || control.Kind() == ControlKind::RadioButton)
        state += control.Checked() ? " [x]" : " [ ]";
    if (!control.Visible()) state += " hidden";
    if (control.IsDefault()) state += " default";
    if (control.Bold()) state += " bold";
    if (control.Color() == 0x0000FF) state += " red";
    if (control.Kind() == ControlKind::RadioButton && !control.TabStop()) state += " no-tab-stop";
    return state;
}

// The negative-coordinates dialog's choices by their radio buttons, in the
// words of --negative-coords.
const char* const ChoiceNames[][2] = {{"xrbLeaveAsIs", "leave"}, {"xrbSkip", "skip"}, {"xrbShift", "shift"}};

// The first checked button, in ChoiceNames order, wins. The result is "" when none of the buttons
// exists or none is checked, which is how ShowModal tells that a form is not the
// negative-coordinates dialog.
std::string CheckedChoice(ui::IDialogForm& form) {
    for (const auto& [control, word] : ChoiceNames) {
        const int32_t index = FindControl(form, control);
        if (index >= 0 && form.Control(index)->Checked()) return word;
    }
    return "";
}

// A missing control gives "" rather than a failed lookup.
std::string TextOf(ui::IDialogForm& form, const char* name) {
    const int32_t index = FindControl(form, name);
    return index >= 0 ? form.Control(index)->Text() : "";
}

}  // namespace

// One line: what the dialog asked and what it was answered.
void TPresenter::Summarise(ui::IDialogForm& form, const std::string& preselected) {
    // Three kinds of dialog are told apart: the status dialog by its check box, the
    // negative-coordinates dialog by a non-empty preselected choice, and any other dialog by
    // caption and result.
    const int32_t viewReport = FindControl(form, "CheckBoxViewReport");
    if (viewReport >= 0) {
        std::fprintf(Out, "%s: view report %s\n", TextOf(form, "LabelStatus").c_str(),
                     form.Control(viewReport)->Checked() ? "on" : "off");
    } else if (!preselected.empty()) {
        // Read after the actions ran. For example, with "skip" preselected and the answer "shift",
        // this prints "negative coordinates: shift"; with the answer "ok" it prints "skip (the
        // default)".
        const std::string chosen = CheckedChoice(form);
        if (form.Result() != ui::mrOK)
            std::fprintf(Out, "negative coordinates: cancelled\n");
        else
            std::fprintf(Out, "negative coordinates: %s%s\n", chosen.c_str(),
                         chosen == preselected ? " (the default)" : "");
    } else {
        std::fprintf(Out, "Dialog \"%s\": %s\n", form.Caption(), ResultWord(form.Result()));
    }
}

void TPresenter::Print(ui::IDialogForm& form) {
    std::fprintf(Out, "Dialog \"%s\" (%d x %d, border %d%s%s)\n", form.Caption(), form.ClientWidth(),
                 form.ClientHeight(), form.InnerBorder(), form.HasSystemMenu() ? "" : ", no system menu",
                 form.HasCloseButton() ? "" : ", no close button");
    for (int32_t i = 0; i < form.ControlCount(); ++i) {
        ui::IDialogControl& c = *form.Control(i);
        std::string text = c.Text();
        // Newlines become '|' so that each control stays on one output line.
        for (char& ch : text)
            if (ch == '\n') ch = '|';
        std::fprintf(Out, "  %s %s at %d,%d size %d x %d", KindWord(c.Kind()), c.Name(), c.Left(), c.Top(),
                     c.Width(), c.Height());
        if (!text.empty()) std::fprintf(Out, ": \"%s\"", text.c_str());
        std::fprintf(Out, "%s\n", StateOf(c).c_str());
    }
}

const std::vector<TDialogAction>& TPresenter::ActionsFor(ui::IDialogForm& form) const {
    // Any form without the status check box gets the negative-coordinates answers, including a
    // form that is neither dialog.
    return FindControl(form, "CheckBoxViewReport") >= 0 ? Answers.Status : Answers.NegativeCoords;
}

void TPresenter::Perform(ui::IDialogForm& form, const TDialogAction& action) {
    // An empty control name gives -1, meaning the form itself; a name not found on the form also
    // gives -1.
    const int32_t index = action.Control.empty() ? -1 : FindControl(form, action.Control);
    switch (action.What) {
        case TDialogAction::Kind::Click: form.Click(index); break;
        case TDialogAction::Kind::Key: form.KeyDown(index, action.Key); break;
        case TDialogAction::Kind::Close: form.CloseRequested(); break;
    }
}

void TPresenter::Apply(ui::IDialogForm& form, const TDialogAction& action) {
    std::vector<std::string> before;
    // The before/after comparison pairs controls by index.
    for (int32_t i = 0; i < form.ControlCount(); ++i) before.push_back(StateOf(*form.Control(i)));
    switch (action.What) {
        case TDialogAction::Kind::Click: std::fprintf(Out, "  > click %s\n", action.Control.c_str()); break;
        case TDialogAction::Kind::Key:
            std::fprintf(Out, "  > key %d on %s\n", static_cast<int>(action.Key),
                         action.Control.empty() ? "the dialog" : action.Control.c_str());
            break;
        case TDialogAction::Kind::Close: std::fprintf(Out, "  > close button\n"); break;
    }
    Perform(form, action);
    for (int32_t i = 0; i < form.ControlCount(); ++i) {
        const std::string after = StateOf(*form.Control(i));
        if (after != before[static_cast<size_t>(i)])
            std::fprintf(Out, "    %s now%s\n", form.Control(i)->Name(), after.empty() ? " plain" : after.c_str());
    }
}

int32_t TPresenter::ShowModal(ui::IDialogForm& form) {
    const bool verbose = Verbosity == TVerbosity::Verbose;
    if (verbose) Print(form);
    form.Activate();
    // Read after Activate and before any action, so this is the choice the dialog shows on
    // opening.
    const std::string preselected = CheckedChoice(form);
    if (verbose && form.FocusedControl() >= 0)
        std::fprintf(Out, "  focus on %s\n", form.Control(form.FocusedControl())->Name());
    for (const TDialogAction& action : ActionsFor(form)) {
        // Stops at the first action that gave the form a result; the remaining actions are not
        // performed.
        if (form.Result() != ui::mrNone) break;
        if (verbose)
            Apply(form, action);
        else
            Perform(form, action);
    }
    // A dialog still open after its answers is closed as the user would
    // leave it: with the window's close command.
    if (form.Result() == ui::mrNone) form.CloseRequested();
    // Set only for the negative-coordinates dialog: the checked choice on OK, otherwise
    // "cancelled".
    if (!preselected.empty()) NegativeAnswer = form.Result() == ui::mrOK ? CheckedChoice(form) : "cancelled";
    if (verbose)
        std::fprintf(Out, "  result %s\n", ResultWord(form.Result()));
    else if (Verbosity == TVerbosity::Normal)
        Summarise(form, preselected);
    std::fflush(Out);
    return form.Result();
}

int32_t TPresenter::ShowMessageBox(ui::MessageBoxKind kind, const char* caption, const char* text) {
    // Error and warning boxes are answered OK; a question box gets Yes only when CreateDirectory
    // is set, otherwise No.
    const int32_t result = kind != ui::MessageBoxKind::Question ? ui::mrOK
                           : Answers.CreateDirectory             ? ui::mrYes
                                                                 : ui::mrNo;
    const char* word = kind == ui::MessageBoxKind::Error     ? "Error box"
                       : kind == ui::MessageBoxKind::Warning ? "Warning box"
                                                             : "Question box";
    if (kind == ui::MessageBoxKind::Error) ++ErrorBoxes;
    // Only the first question answered No is kept for Declined.
    if (result == ui::mrNo && DeclinedQuestion.empty())
        DeclinedQuestion = "\"" + std::string(text) + "\" was answered No";
    // An error box is the plug-in's report of a failure: shown even when quiet.
    std::FILE* out = Verbosity != TVerbosity::Quiet ? Out : kind == ui::MessageBoxKind::Error ? stderr : nullptr;
    if (out) {
        std::fprintf(out, "%s \"%s\": %s -> %s\n", word, caption, text, ResultWord(result));
        std::fflush(out);
    }
    return result;
}

// "shift" yields a click on xrbShift followed by a click on btnOK. "ok" yields only the btnOK
// click, which keeps the preselected choice. "cancel" yields just a window close. Any other word
// returns false with the list empty.
bool ParseNegativeCoordsAnswer(const std::string& text, std::vector<TDialogAction>& actions) {
    using Kind = TDialogAction::Kind;
    actions.clear();
    const auto* choice = std::find_if(std::begin(ChoiceNames), std::end(ChoiceNames),
                                      [&](const auto& names) { return text == names[1]; });
    if (choice != std::end(ChoiceNames)) {
        actions.push_back({Kind::Click, (*choice)[0], 0});
    } else if (text == "cancel") {
        actions.push_back({Kind::Close, "", 0});
        return true;
    } else if (text != "ok") {
        return false;
    }
    actions.push_back({Kind::Click, "btnOK", 0});
    return true;
}

// For example, ("escape", "off") gives a click on CheckBoxViewReport and then a Key Escape on
// ButtonOK. "on" or empty adds no click, because the box starts checked.
bool ParseStatusAnswer(const std::string& button, const std::string& viewReport,
                       std::vector<TDialogAction>& actions) {
    using Kind = TDialogAction::Kind;
    actions.clear();
    // The dialog opens with the check mark set: "off" clears it.
    if (viewReport == "off") actions.push_back({Kind::Click, "CheckBoxViewReport", 0});
    else if (!viewReport.empty() && viewReport != "on")
        return false;
    if (button == "close") actions.push_back({Kind::Click, "ButtonOK", 0});
    else if (button == "escape") actions.push_back({Kind::Key, "ButtonOK", ui::KeyEscape});
    else if (button == "window") actions.push_back({Kind::Close, "", 0});
    else
        return false;
    return true;
}

}  // namespace hostapp
