// The vault document's passwords: asking for one, the forms it is tried in, the key it makes,
// and a password change, which the vault's format carries out.
#include "BrellikDoc.h"

#include "PasswordText.h"
#include "classic/ClassicFormat.h"
#include "classic/ClassicLayout.h"
#include "strong/StrongVaultFormat.h"

#include <framework/FileSystem.h>
#include <framework/UserInterface.h>

#include <memory>

namespace {

bool FileExists(const CString& path) { return !path.IsEmpty() && AfxGetFileStatus(path).exists; }

}  // namespace

void CBrellikDoc::AskPassword() { AskPasswordFor(m_strPathName, m_strPathName); }

void CBrellikDoc::AskPasswordFor(const CString& vaultPath, const CString& shownPath)
{
    const bool exists = (m_snapshot.IsOpen() && m_snapshot.Path() == vaultPath) || FileExists(vaultPath);
    const PasswordPurpose purpose = exists ? PasswordPurpose::openVault : PasswordPurpose::createVault;
    const CString name = shownPath.IsEmpty() ? m_strTitle : AfxHostBaseName(shownPath);
    // The prompt of a vault's first save may offer the strong format, unless it was chosen.
    bool strong = m_bNewVaultStrong;
    CString text;
    if (purpose == PasswordPurpose::createVault && m_bAskingForVaultFile && !strong && !IsStrong()) {
        NewVaultPassword answer;
        const bool given = AfxGetUserInterface().AskNewVaultPassword(name, answer);
        text = answer.password;
        answer.password.SecureEmpty();
        if (!given)
            AfxThrowUserException();  // cancelled: the command ends, nothing changed
        strong = answer.strong;
    } else if (!AfxGetUserInterface().AskPassword(purpose, name, text)) {
        AfxThrowUserException();  // cancelled: the command ends, nothing changed
    }
    if (RefusePasswordText(text)) {
        text.SecureEmpty();
        AfxThrowUserException();
    }
    std::unique_ptr<CBrellikAESEncoder> encoder;
    try {
        encoder = purpose == PasswordPurpose::openVault ? EncoderOpeningVaultTried(text, vaultPath, name)
                                                        : EncoderForNewPassword(text);
    } catch (...) {
        text.SecureEmpty();
        throw;
    }
    if (purpose == PasswordPurpose::createVault && strong && !IsStrong()) {
        try {
            BecomeStrong(text);
        } catch (...) {
            text.SecureEmpty();
            throw;
        }
        encoder.reset();  // a strong vault's password makes no classic key
    }
    text.SecureEmpty();
    m_strPasswordEncodingVault = vaultPath;
    m_pEncoder = std::move(encoder);
}

namespace {

[[noreturn]] void RefuseLongPassword()
{
    AfxReportOutcome(
        AfxOutcome(OutcomeKind::refused, OutcomeSubject::none, CString(),
                   AfxFormat(Brellik::Text("The password is too long: a password may have at most %u bytes."),
                             CBrellikEncoder::kMaxPasswordLength)));
    AfxThrowUserException();
}

// The key derivation reads zero-terminated text: bytes with a NUL would key the vault with the
// part before it, so no key is made from them.
bool HoldsNul(const CPasswordForm& form) { return form.bytes.find('\0') != std::string::npos; }

std::unique_ptr<CBrellikAESEncoder> EncoderOf(const CPasswordForm& form)
{
    if (HoldsNul(form))
        return nullptr;
    auto encoder = std::make_unique<CBrellikAESEncoder>();
    if (!encoder->Init(form.bytes.c_str()))
        return nullptr;
    return encoder;
}

}  // namespace

std::unique_ptr<CBrellikAESEncoder> CBrellikDoc::EncoderForNewPassword(const CString& typed)
{
    // A vault or .Enc file made elsewhere with an empty password still opens; a new one is never
    // made with it.
    if (typed.IsEmpty() && !m_bPasswordOnlyReads) {
        AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::none, CString(),
                                    Brellik::Text("The password is empty: an empty password protects nothing.")));
        AfxThrowUserException();
    }
    const std::optional<CPasswordForm> form = NewPasswordForm(typed.str(), m_strCodePage, m_passwordEncoding);
    if (!form) {
        AfxReportOutcome(
            AfxOutcome(OutcomeKind::refused, OutcomeSubject::none, CString(),
                       AfxFormat(Brellik::Text("The password has characters that the code page %s cannot hold."),
                                 m_strCodePage.c_str())));
        AfxThrowUserException();
    }
    auto encoder = EncoderOf(*form);
    if (!encoder && HoldsNul(*form)) {
        AfxReportOutcome(AfxOutcome(OutcomeKind::refused, OutcomeSubject::none, CString(),
                                    PasswordTextMessage(PasswordTextFault::holdsNul)));
        AfxThrowUserException();
    }
    if (!encoder)
        RefuseLongPassword();
    m_strPasswordEncoding = form->encoding;
    return encoder;
}

std::unique_ptr<CBrellikAESEncoder> CBrellikDoc::EncoderOpeningVault(const CString& typed, const CString& vaultPath)
{
    // A password for a vault that exists must open it: a vault is never written under two keys.
    // The Windows program derived the key from its code page's bytes, earlier builds here from
    // UTF-8; a later prompt for the same vault tries the form that opened it first.
    const std::string preferred = vaultPath == m_strPasswordEncodingVault ? m_strPasswordEncoding : std::string();
    bool anyFits = false;
    for (const CPasswordForm& form : PasswordFormsToTry(typed.str(), m_strCodePage, preferred)) {
        auto encoder = EncoderOf(form);
        if (!encoder)
            continue;
        anyFits = true;
        switch (CClassicFormat::KeyOpens(*encoder, vaultPath, m_snapshot)) {
        case CClassicFormat::KeyCheck::opens: m_strPasswordEncoding = form.encoding; return encoder;
        case CClassicFormat::KeyCheck::nothingToCheck:
            return EncoderForNewPassword(typed);  // an empty file is a new vault
        case CClassicFormat::KeyCheck::fails: break;
        }
    }
    if (!anyFits)
        RefuseLongPassword();
    return nullptr;
}

std::unique_ptr<CBrellikAESEncoder> CBrellikDoc::EncoderOpeningVaultTried(CString& text, const CString& vaultPath,
                                                                          const CString& name)
{
    // A slip of the fingers costs a second try, not the open; the classic format's signature
    // cannot tell a wrong password from a foreign file, so both get the tries.
    IUserInterface& ui = AfxGetUserInterface();
    for (int tried = 1;; ++tried) {
        if (auto encoder = EncoderOpeningVault(text, vaultPath))
            return encoder;
        if (tried >= ui.PasswordTries())
            break;
        if (!ui.AskPasswordAgain(name, WrongPasswordProblem(name), text) || RefusePasswordText(text))
            AfxThrowUserException();
    }
    AfxReportOutcome(
        AfxOutcome(OutcomeKind::notOpened, OutcomeSubject::vault, vaultPath, kInvalidSignatureMessage).Styled(MB_OK));
    AfxThrowUserException();
}

bool CBrellikDoc::SetCodePage(const std::string& name)
{
    // A page whose bytes may hold a NUL (UTF-16 and the like) would cut passwords.
    const std::optional<std::string> page = AfxWindowsCodePage(name);
    if (!page)
        return false;
    const std::string& codePage = *page;
    m_strCodePage = codePage;
    const auto redecode = [&](CString& text, CStoredText& stored) {
        if (stored.held && stored.text == text) {
            text = DecodeStoredText(stored, codePage);
            stored.text = text;
        }
    };
    for (CFileData& file : m_files)
        redecode(file.m_strName, file.m_storedName);
    for (int i = 0; i < m_folders.GetSize(); ++i) {
        CFolderData& folder = m_folders[i];
        redecode(folder.m_strName, folder.m_storedName);
        redecode(folder.m_strPath, folder.m_storedPath);
        // Paths built from the names follow them: those of version 2 are put together when asked
        // for; a folder added since holds its parent's path and its name.
        if (m_nDerivedFolderPaths > 0 && i >= m_nDerivedFolderPaths)
            folder.m_strPath =
                folder.m_nParent < 0 ? folder.m_strName : GetFolderPath(folder.m_nParent) + "\\" + folder.m_strName;
    }
    UpdateAllViews(nullptr);
    return true;
}

BOOL CBrellikDoc::ChangePassword(const CString& newPassword, bool toStrong, bool newVaultKey)
{
    if (RefuseChange())
        return FALSE;
    if (!m_snapshot.IsOpen()) {
        AfxReportOutcome(AfxOutcome(
            OutcomeKind::refused, OutcomeSubject::vault, m_strPathName,
            Brellik::Text("The vault has not been saved yet: it is saved under the password it was given.")));
        return FALSE;
    }
    // A new password meets the rules of every other: one with a NUL would key a strong vault
    // that no prompt could open again, and a classic one with the part before it.
    if (RefusePasswordText(newPassword))
        return FALSE;
    const std::string previousEncoding = m_strPasswordEncoding;
    std::unique_ptr<CBrellikAESEncoder> encoder;
    try {
        encoder = EncoderForNewPassword(newPassword);
    } catch (const CUserException&) {
        m_strPasswordEncoding = previousEncoding;
        return FALSE;
    }
    // A conversion hands the classic format to the strong one, which takes its blocks over.
    const BOOL changed = toStrong && !IsStrong()
                             ? ConvertToStrong(newPassword, std::move(encoder))
                             : m_pFormat->ChangePassword(newPassword, std::move(encoder), newVaultKey);
    if (!changed)
        m_strPasswordEncoding = previousEncoding;
    UpdateAllViews(nullptr);
    return changed;
}

BOOL CBrellikDoc::SaveWithNewPassword(std::unique_ptr<CBrellikAESEncoder> encoder)
{
    const BOOL wasModified = IsModified();
    SetModifiedFlag(TRUE);
    if (!OnSaveDocument(m_strPathName)) {
        SetModifiedFlag(wasModified);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    m_pEncoder = std::move(encoder);
    m_strPasswordEncodingVault = m_strPathName;
    return TRUE;
}

void CBrellikDoc::BecomeStrong(const CString& password)
{
    std::unique_ptr<CClassicFormat> classic(dynamic_cast<CClassicFormat*>(m_pFormat.get()));
    if (classic == nullptr)
        AfxThrowInvalidArgException();  // only a classic vault becomes strong
    (void)m_pFormat.release();
    try {
        m_pFormat = CStrongVaultFormat::Create(*this, password, std::move(classic));
    } catch (...) {
        m_pFormat = std::move(classic);
        throw;
    }
}

BOOL CBrellikDoc::ConvertToStrong(const CString& newPassword, std::unique_ptr<CBrellikAESEncoder> encoder)
{
    BOOL changed = FALSE;
    try {
        BecomeStrong(newPassword);
        encoder.reset();  // a strong vault's password makes no classic key
        changed = SaveWithNewPassword(nullptr);
    } catch (const CUserException&) {
    }
    if (!changed && IsStrong())
        m_pFormat = static_cast<CStrongVaultFormat&>(*m_pFormat).TakeConvertedFrom();
    return changed;
}
