// Our own small window layer: a Form is the controller of one window (its state
// and handlers live in the cores); a FormView is its Qt face, attached only when
// a display exists. Headless, every form has no view and still works.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zk {

enum class WindowState { Normal, Minimized, Maximized };
enum class CloseAction { None, Hide, Free, Minimize };

class FormView {
 public:
  virtual ~FormView() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetWindowState(WindowState state) = 0;
  virtual void SetCaption(std::string_view caption) = 0;
  // Re-read whatever the controller shows (lines, check marks, texts).
  virtual void Refresh() {}
};

class Form {
 public:
  Form(std::string name, std::string caption);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

  bool Visible() const { return visible_; }
  WindowState State() const { return state_; }
  void Show();
  void Hide();
  void SetWindowState(WindowState state);

  // The close box or a call of Close: FormCloseQuery may refuse; otherwise
  // FormClose says what becomes of the window. Closing the application's main
  // form ends the program. Returns true when the window closed.
  bool Close();

  FormView* View() const { return view_.get(); }
  void SetView(std::unique_ptr<FormView> view);
  void RefreshView() {
    if (view_) view_->Refresh();
  }

 protected:
  virtual bool FormCloseQuery() { return true; }
  virtual CloseAction FormClose() { return CloseAction::Hide; }

 private:
  std::string name_;
  std::string caption_;
  bool visible_ = false;
  WindowState state_ = WindowState::Normal;
  std::unique_ptr<FormView> view_;
};

// The application object: the main form, the end of the run and the hooks by
// which the Qt layer takes part (none of them set when headless).
class Application {
 public:
  Form* MainForm = nullptr;

  bool Terminated() const { return terminated_; }
  // Ends the message loop; requested before the loop runs, it ends the program
  // as soon as the loop would start.
  void Terminate();
  void Minimize();
  void ResetForTests();

  std::function<void()> OnTerminate;
  std::function<void()> OnMinimize;
  // Gives a newly created form its Qt view.
  std::function<void(Form&)> ViewFactory;

 private:
  bool terminated_ = false;
};

Application& App();

}  // namespace zk
