/*
 * Moves the settings between memory and the registry by means of two tables that pair a value name
 * with a member pointer, so loading and saving walk the same list and cannot disagree on a name.
 * The password is handled apart from the tables because it passes through the data protector.
 * Loading also creates the section, which saving does not do itself.
 */
#include "app/app_settings.h"

#include <string>

#include "platform/protect.h"
#include "platform/registry.h"

namespace lanternix::app {
namespace {

using platform::Hive;
using platform::Registry;
using platform::ValueType;

// A new number setting needs a row of this type in kNumbers as well as its member; without the row
// it is neither loaded nor saved.
struct NumberField {
  const char* name;
  std::int32_t AppSettings::*field;
  std::int32_t defaultValue;
};

// The numbers in their stored order, with their defaults; ListColumn defaults
// to 2 when read although a fresh record holds 0 until the first load.
constexpr NumberField kNumbers[] = {
    {"TTU", &AppSettings::TTU, 60},
    {"MaxSave", &AppSettings::MaxSave, 500},
    {"NewsTime", &AppSettings::NewsTime, 3},
    {"ShowNews", &AppSettings::ShowNews, 1},
    {"ListColumn", &AppSettings::ListColumn, 2},
    {"ListAsc", &AppSettings::ListAsc, 0},
    {"UpdateAll", &AppSettings::UpdateAll, 1},
    {"UnReadBold", &AppSettings::UnReadBold, 0},
    {"ReadType", &AppSettings::ReadType, 0},
    {"LeaveRead", &AppSettings::LeaveRead, 0},
    {"bReadTimer", &AppSettings::bReadTimer, 1},
    {"nReadTimer", &AppSettings::nReadTimer, 1},
    {"bShowMemo", &AppSettings::bShowMemo, 1},
    {"nShowMemo", &AppSettings::nShowMemo, 100},
    {"CssStyle", &AppSettings::CssStyle, 0},
    {"NewViewAtBack", &AppSettings::NewViewAtBack, 1},
    {"ProxyType", &AppSettings::ProxyType, 0},
    {"ScrollRead", &AppSettings::ScrollRead, 0},
};

struct TextField {
  const char* name;
  std::string AppSettings::*field;
};

constexpr TextField kTexts[] = {
    {"ProxySvr", &AppSettings::ProxySvr},
    {"ProxyPort", &AppSettings::ProxyPort},
    {"ProxyUsr", &AppSettings::ProxyUsr},
};

constexpr const char* kProxyPwd = "ProxyPwd";

// The stored password: protected binary, or plain text left by an earlier run.
std::string ReadPassword(Registry& registry) {
  const auto value = registry.ReadValue(Hive::CurrentUser, kConfigSection, kProxyPwd);
  if (!value) return {};
  // Plain text is accepted as it stands; the next SaveSettings writes it back as protected binary.
  if (value->type == ValueType::String) return value->text;
  if (value->type == ValueType::Binary)
    return platform::DataProtector::User().Unprotect(value->bytes).value_or(std::string());
  return {};
}

}  // namespace

void ResetSettings(AppSettings& settings) {
  AppSettings defaults;
  // The two list fields are copied into the fresh record first, because the assignment below
  // overwrites the whole of settings.
  defaults.ListColumn = settings.ListColumn;
  defaults.ListAsc = settings.ListAsc;
  settings = std::move(defaults);
}

void LoadSettings(AppSettings& settings, Registry& registry) {
  registry.CreateKey(Hive::CurrentUser, kConfigSection);
  // The default replaces a value that cannot be read, not a stored zero: a missing TTU gives 60, a
  // stored 0 stays 0.
  for (const NumberField& number : kNumbers)
    settings.*number.field =
        registry.ReadNumber(Hive::CurrentUser, kConfigSection, number.name).value_or(number.defaultValue);
  for (const TextField& text : kTexts)
    settings.*text.field = registry.ReadString(Hive::CurrentUser, kConfigSection, text.name).value_or(std::string());
  settings.ProxyPwd = ReadPassword(registry);
}

// Takes the settings as const: the password is protected on its way to the store and stays plain
// in memory.
void SaveSettings(const AppSettings& settings, Registry& registry) {
  for (const NumberField& number : kNumbers)
    registry.WriteNumber(Hive::CurrentUser, kConfigSection, number.name, settings.*number.field);
  for (const TextField& text : kTexts)
    registry.WriteString(Hive::CurrentUser, kConfigSection, text.name, settings.*text.field);
  // When no key can be made the password is stored empty, never in the clear.
  registry.WriteBinary(Hive::CurrentUser, kConfigSection, kProxyPwd,
                       platform::DataProtector::User().Protect(settings.ProxyPwd));
}

}  // namespace lanternix::app
