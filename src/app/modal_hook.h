// Modal windows and file dialogs go through these hooks so that window tests
// can script them. The defaults use the real Qt dialogs.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace app {

struct ModalHooks {
  // Shows the window modally and returns its result (QDialog::Accepted /
  // Rejected, or the window's own modal result).
  std::function<int(QWidget*)> showModal;
  // Each returns the chosen path(s), or empty when the operator cancels.
  std::function<std::string(const std::string& title, const std::string& dir, const std::string& filter)>
      openFileName;
  std::function<std::vector<std::string>(const std::string& title, const std::string& dir,
                                         const std::string& filter)>
      openFileNames;
  std::function<std::string(const std::string& title, const std::string& dir, const std::string& filter)>
      saveFileName;
  std::function<std::string(const std::string& title, const std::string& dir)> selectDirectory;
};

// The hooks in force. Empty members fall back to the real dialogs.
ModalHooks& modalHooks();

// Puts the real dialogs back into every member.
void ResetModalHooks();

// Calls through the hooks (falling back to the real dialogs when a member is
// empty).
int ShowModal(QWidget* w);
std::string OpenFileName(const std::string& title, const std::string& dir, const std::string& filter);
std::vector<std::string> OpenFileNames(const std::string& title, const std::string& dir,
                                       const std::string& filter);
std::string SaveFileName(const std::string& title, const std::string& dir, const std::string& filter);
std::string SelectDirectory(const std::string& title, const std::string& dir);

}  // namespace app
