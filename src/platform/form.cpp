/*
 * Form keeps its caption, visibility and window state itself and copies each change onto its view
 * when one is attached, so a form without a view still works. Close asks FormCloseQuery, then
 * FormClose, and then either ends the application or hides or minimizes the window. App returns
 * the one Application, a function-local static.
 */
#include "platform/form.h"

namespace zk {

Form::Form(std::string name, std::string caption) : name_(std::move(name)), caption_(std::move(caption)) {}
Form::~Form() = default;

void Form::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (view_) view_->SetCaption(caption_);
}

void Form::Show() {
  visible_ = true;
  if (view_) view_->SetVisible(true);
}

void Form::Hide() {
  visible_ = false;
  if (view_) view_->SetVisible(false);
}

void Form::SetWindowState(WindowState state) {
  state_ = state;
  if (view_) view_->SetWindowState(state);
}

bool Form::Close() {
  if (!FormCloseQuery()) return false;
  CloseAction action = FormClose();
  if (action == CloseAction::None) return false;
  // The main form ends the program whatever FormClose returned, as long as it was not None.
  if (App().MainForm == this) {
    App().Terminate();
    return true;
  }
  // Free and Hide both hide the window here.
  if (action == CloseAction::Minimize)
    SetWindowState(WindowState::Minimized);
  else
    Hide();
  return true;
}

// The new view gets the stored caption, state and visibility, so changes made before it was
// attached are not lost.
void Form::SetView(std::unique_ptr<FormView> view) {
  view_ = std::move(view);
  if (view_) {
    view_->SetCaption(caption_);
    view_->SetWindowState(state_);
    view_->SetVisible(visible_);
  }
}

void Application::Terminate() {
  terminated_ = true;
  if (OnTerminate) OnTerminate();
}

void Application::Minimize() {
  if (OnMinimize) OnMinimize();
}

void Application::ResetForTests() {
  MainForm = nullptr;
  terminated_ = false;
  OnTerminate = nullptr;
  OnMinimize = nullptr;
  ViewFactory = nullptr;
}

Application& App() {
  static Application app;
  return app;
}

}  // namespace zk
