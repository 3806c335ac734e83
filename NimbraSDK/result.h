#pragma once
// Outcome of one asynchronous SDK operation, and the error model.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "records.h"

namespace Nimbra {

// Failure of an SDK operation; raised by Result<T>::Data of a failure.
class Error : public std::exception {
  public:
    Error(std::optional<std::string> error, std::optional<std::string> message,
          std::optional<std::string> detailMessage);

    // The text the Android side sent under "error".
    const std::optional<std::string>& Code() const { return code_; }
    const std::optional<std::string>& Message() const { return message_; }
    const std::optional<std::string>& DetailMessage() const { return detail_message_; }
    // The message; "" when it is null.
    const char* what() const noexcept override { return message_ ? message_->c_str() : ""; }

    // From the JSON of an _Error; a text that does not read raises SerializationException.
    // The JSON null or an empty text gives an Error whose three texts are null.
    static Error CreateFromJson(const std::string& json);

  private:
    std::optional<std::string> code_;
    std::optional<std::string> message_;
    std::optional<std::string> detail_message_;
};

// The code texts an Error's Code may carry, for the game code to compare with.
// The bridge itself never compares them.
class ErrorCode {
  public:
    static inline std::string InvalidArguments = "INVALID_ARGUMENTS";
    static inline std::string InvalidConfiguration = "INVALID_CONFIGURATION";
    static inline std::string GetParametersError = "GET_PARAMETERS_ERROR";
    static inline std::string UserCancelled = "USER_CANCELLED";
    static inline std::string NetworkError = "NETWORK_ERROR";
    static inline std::string ServerError = "SERVER_ERROR";
    static inline std::string UnknownError = "UNKNOWN_ERROR";
};

struct ResultFactory;

// Either a success carrying Data or a failure carrying an Error; a bare
// Result<T> is neither. Never changed after construction; callbacks may keep it.
template <typename T>
class Result {
    static_assert(std::is_base_of_v<Serializable, T>);

  public:
    Result() = default;
    virtual ~Result() = default;

    virtual bool IsSuccess() const { return false; }
    // The success's value (may be null); a failure raises its Error (the very
    // object that Error() points to); a bare result gives null.
    virtual std::shared_ptr<T> Data() const { return nullptr; }
    // The failure's error; null for a success and a bare result.
    virtual std::shared_ptr<const Nimbra::Error> Error() const { return nullptr; }

  private:
    friend struct ResultFactory;
    class Success;
    class Fail;
};

template <typename T>
class Result<T>::Success final : public Result<T> {
  public:
    explicit Success(std::shared_ptr<T> value) : value_(std::move(value)) {}
    bool IsSuccess() const override { return true; }
    std::shared_ptr<T> Data() const override { return value_; }
    const std::shared_ptr<T>& Value() const { return value_; }

  private:
    std::shared_ptr<T> value_;
};

template <typename T>
class Result<T>::Fail final : public Result<T> {
  public:
    explicit Fail(Nimbra::Error error) : thrown_(std::make_exception_ptr(std::move(error))) {
        // Keep a pointer into the stored exception object, so that Data()
        // raises the same object that Error() returns.
        try {
            std::rethrow_exception(thrown_);
        } catch (const Nimbra::Error& e) {
            error_ = std::shared_ptr<const Nimbra::Error>(std::make_shared<std::exception_ptr>(thrown_), &e);
        }
    }
    bool IsSuccess() const override { return false; }
    std::shared_ptr<T> Data() const override { std::rethrow_exception(thrown_); }
    std::shared_ptr<const Nimbra::Error> Error() const override { return error_; }

  private:
    std::exception_ptr thrown_;
    std::shared_ptr<const Nimbra::Error> error_;
};

template <typename T>
using ResultPtr = std::shared_ptr<Result<T>>;
// A callback of one operation; it may get no result (null) for an answer that did not read.
template <typename T>
using ResultCallback = std::function<void(ResultPtr<T>)>;

namespace detail {
// The error entry of a success answer that does not read (written straight to the engine log).
void LogSuccessReadFailure(const std::string& json, const char* target, const SerializationException& e);
std::string RedactIdentityToken(const std::string& text);
}  // namespace detail

// The factories of Result<T>; for the bridge's own use.
struct ResultFactory {
    template <typename T>
    static ResultPtr<T> CreateSuccess(std::shared_ptr<T> value) {
        return std::make_shared<typename Result<T>::Success>(std::move(value));
    }
    // No result (null) when the text does not read, after an error entry in the engine log.
    template <typename T>
    static ResultPtr<T> CreateSuccessFromJson(const std::string& json) {
        try {
            return CreateSuccess<T>(Serializable::FromJson<T>(std::string_view(json)));
        } catch (const SerializationException& e) {
            detail::LogSuccessReadFailure(json, T::kTypeName, e);
            return nullptr;
        }
    }
    template <typename T>
    static ResultPtr<T> CreateFail(std::optional<std::string> error, std::optional<std::string> message,
                                   std::optional<std::string> detailMessage) {
        return std::make_shared<typename Result<T>::Fail>(
            Nimbra::Error(std::move(error), std::move(message), std::move(detailMessage)));
    }
    // A text that does not read raises SerializationException.
    template <typename T>
    static ResultPtr<T> CreateFailFromJson(const std::string& json) {
        return std::make_shared<typename Result<T>::Fail>(Nimbra::Error::CreateFromJson(json));
    }
};

}  // namespace Nimbra
