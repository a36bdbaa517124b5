// The highest save counter this user has seen of each strong vault, kept by vault identity in
// the user's state folder, so that an earlier copy put back in a vault's place is noticed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

using VaultIdentity = std::array<std::uint8_t, 16>;

class CRollbackRecord {
public:
    // The record in folder; an empty folder keeps nothing (there is no home to keep it in).
    explicit CRollbackRecord(std::string folder) : m_strFolder(std::move(folder)) {}
    // $XDG_STATE_HOME/brellik when that is an absolute path, else ~/.local/state/brellik; empty
    // when neither can be told.
    static std::string DefaultFolder();

    // The highest counter recorded for the vault, if any.
    std::optional<std::uint64_t> Highest(const VaultIdentity& vault) const;
    // Records counter when it is higher than the one recorded: a counter is never lowered here.
    // False when the record could not be written.
    bool Raise(const VaultIdentity& vault, std::uint64_t counter);
    // Records counter as the vault's current state even when it is lower: a restore the person
    // meant. False when the record could not be written.
    bool Accept(const VaultIdentity& vault, std::uint64_t counter);

    const std::string& Folder() const { return m_strFolder; }

private:
    bool Update(const VaultIdentity& vault, std::uint64_t counter, bool mayLower);

    std::string m_strFolder;
};
