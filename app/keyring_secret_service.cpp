// The desktop's keyring on Linux: the Secret Service of the session bus, through libsecret.
// Every call runs on the calling thread with a cancellable that a deadline cancels, so a
// service that does not answer costs at most the keyring's answer time.
#include <libsecret/secret.h>

#include <condition_variable>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>

#include "app/keyring.h"
#include "base/thread_safety.h"

namespace {

constexpr char kApplication[] = "producer-scraper";
constexpr char kLabelPrefix[] = "producer-scraper: пароль ключа ";

// Items are found by their attributes alone, so that one stored by secret-tool with the
// same attributes counts too.
const SecretSchema* PassphraseSchema() {
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = "producer-scraper.KeyPassphrase";
    made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    made.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[1] = {"key-file", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

template <typename T>
struct Unref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using Object = std::unique_ptr<T, Unref<T>>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct PasswordFree {
  void operator()(gchar* password) const { secret_password_free(password); }
};

// Cancels `cancellable` when `limit` has passed before the deadline is destroyed.
class Deadline {
 public:
  Deadline(GCancellable* cancellable, std::chrono::milliseconds limit)
      : watcher_([this, cancellable, limit](std::stop_token stop) {
          MutexLock lock(mutex_);
          passedOrStopped_.wait_for(mutex_, stop, limit, [] { return false; });
          if (!stop.stop_requested()) g_cancellable_cancel(cancellable);
        }) {}

 private:
  Mutex mutex_;  // the wait's own: it guards no data, the stop request wakes the wait
  std::condition_variable_any passedOrStopped_;
  std::jthread watcher_;  // last: stopped and joined first
};

class SecretServiceKeyring : public Keyring {
 public:
  explicit SecretServiceKeyring(std::chrono::milliseconds answerTime) : answerTime_(answerTime) {}
  ~SecretServiceKeyring() override { secret_service_disconnect(); }

  bool Available() override {
    return !silent_ && WithinTime([](GCancellable* cancellable, GError** error) {
      return DefaultCollectionUnlocked(cancellable, error);
    });
  }

  SharedSecret Lookup(const std::filesystem::path& keyFile) override {
    if (!Available()) return {};
    return WithinTime([&](GCancellable* cancellable, GError** error) {
      const std::unique_ptr<gchar, PasswordFree> found(secret_password_lookup_nonpageable_sync(
          PassphraseSchema(), cancellable, error, "application", kApplication, "key-file",
          keyFile.c_str(), static_cast<const char*>(nullptr)));
      return found ? SharedSecret::Copy(found.get()) : SharedSecret();
    });
  }

  bool Store(const std::filesystem::path& keyFile, const SharedSecret& passphrase) override {
    if (!Available()) return false;
    const std::string label = kLabelPrefix + keyFile.string();
    return WithinTime([&](GCancellable* cancellable, GError** error) {
      return secret_password_store_sync(PassphraseSchema(), SECRET_COLLECTION_DEFAULT,
                                        label.c_str(), passphrase.CString(), cancellable, error,
                                        "application", kApplication, "key-file", keyFile.c_str(),
                                        static_cast<const char*>(nullptr)) == TRUE;
    });
  }

  bool Clear(const std::filesystem::path& keyFile) override {
    if (!Available()) return false;
    return WithinTime([&](GCancellable* cancellable, GError** error) {
      return secret_password_clear_sync(PassphraseSchema(), cancellable, error, "application",
                                        kApplication, "key-file", keyFile.c_str(),
                                        static_cast<const char*>(nullptr)) == TRUE;
    });
  }

 private:
  // True when the default collection is there and unlocked. Never unlocks it (that would
  // ask the user).
  static bool DefaultCollectionUnlocked(GCancellable* cancellable, GError** error) {
    const Object<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, error));
    if (!service) return false;
    const Object<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, error));
    return collection && !secret_collection_get_locked(collection.get());
  }

  // Runs `call` with a cancellable cancelled after the answer time; a call cut short so
  // makes the keyring silent for good.
  template <typename Call>
  std::invoke_result_t<Call, GCancellable*, GError**> WithinTime(Call call) {
    const Object<GCancellable> cancellable(g_cancellable_new());
    GError* error = nullptr;
    auto result = [&] {
      const Deadline deadline(cancellable.get(), answerTime_);
      return call(cancellable.get(), &error);
    }();
    const std::unique_ptr<GError, ErrorFree> failure(error);
    if (g_cancellable_is_cancelled(cancellable.get())) silent_ = true;
    return result;
  }

  std::chrono::milliseconds answerTime_;
  bool silent_ = false;  // a call did not answer in time
};

}  // namespace

std::unique_ptr<Keyring> OpenDesktopKeyring(std::chrono::milliseconds answerTime) {
  return std::make_unique<SecretServiceKeyring>(answerTime);
}
