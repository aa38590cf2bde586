// The forget-passphrase command: the desktop keyring's pass phrase of the client key goes.
#include "app/key_unlock.h"
#include "app/keyring.h"
#include "cli/cli_commands.h"

int ForgetPassphraseCommand(const CliContext& context) {
  const std::filesystem::path keyFile = KeyringKeyName(context.session.RunTemplate().fetch.keyFile);
  const std::unique_ptr<Keyring> keyring = OpenDesktopKeyring();
  if (!keyring->Available()) {
    context.output.Note(
        "Связка ключей рабочего стола недоступна (нет сеанса D-Bus, или она "
        "заперта): пароль к ключу «" +
        keyFile.string() + "» в ней не забыт");
    return kExitBadSetUp;
  }
  context.output.Note(keyring->Clear(keyFile)
                          ? "Пароль к ключу «" + keyFile.string() + "» забыт"
                          : "Пароль к ключу «" + keyFile.string() + "» не был запомнен");
  return kExitAllLoaded;
}
