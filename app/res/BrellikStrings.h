// The program's string table: document string, titles and the status-bar prompts.
#pragma once

// The texts the window shows are marked for translation under the context "Brellik".
#include <QtGlobal>

// Window title, document name, new-file type, filter, extension, file type id and name.
#define IDS_MAINFRAME_DOCSTRING "Brellik\n\nBrellik\nBrellik Files (*.brl)\n.brl\nBrellik.Document\nBrellik vault"
#define IDS_APP_TITLE "Brellik"
#define IDS_FILE_TYPE_ID "Brellik.Document"
#define IDS_VAULT_MIME_TYPE "application/x-brellik-vault"
#define IDS_IDLE_MESSAGE QT_TRANSLATE_NOOP("Brellik", "Ready")

#define IDS_PROMPT_FILE_EXTRACT QT_TRANSLATE_NOOP("Brellik", "Extract the selected file(s)")
#define IDS_PROMPT_FILE_DELETE QT_TRANSLATE_NOOP("Brellik", "Delete the selected file(s)")
#define IDS_PROMPT_FILE_EXTRACT_ALL QT_TRANSLATE_NOOP("Brellik", "Extract all files")
#define IDS_PROMPT_FILE_NEW QT_TRANSLATE_NOOP("Brellik", "Create a new document")
#define IDS_PROMPT_FILE_OPEN QT_TRANSLATE_NOOP("Brellik", "Open an existing document")
#define IDS_PROMPT_FILE_SAVE QT_TRANSLATE_NOOP("Brellik", "Save the active document")
#define IDS_PROMPT_FILE_SAVE_AS QT_TRANSLATE_NOOP("Brellik", "Save the active document with a new name")
#define IDS_PROMPT_FILE_MRU QT_TRANSLATE_NOOP("Brellik", "Open this document")
#define IDS_PROMPT_APP_ABOUT QT_TRANSLATE_NOOP("Brellik", "Display program information, version number and copyright")
#define IDS_PROMPT_APP_EXIT QT_TRANSLATE_NOOP("Brellik", "Quit the application; prompts to save documents")
#define IDS_PROMPT_HELP_FINDER QT_TRANSLATE_NOOP("Brellik", "List Help topics")
#define IDS_PROMPT_CONTEXT_HELP QT_TRANSLATE_NOOP("Brellik", "Display help for clicked buttons, menus and windows")
#define IDS_PROMPT_VIEW_TOOLBAR QT_TRANSLATE_NOOP("Brellik", "Show or hide the toolbar")
#define IDS_PROMPT_VIEW_STATUS_BAR QT_TRANSLATE_NOOP("Brellik", "Show or hide the status bar")

#define IDS_DELETE_QUESTION QT_TRANSLATE_NOOP("Brellik", "Are You Sure You want to continue?")
#define IDS_EXTRACT_TO_FOLDER QT_TRANSLATE_NOOP("Brellik", "Extract To Folder")
#define IDS_ADD_FOLDER QT_TRANSLATE_NOOP("Brellik", "Add Folder")
#define IDS_ADD_FILES QT_TRANSLATE_NOOP("Brellik", "Add Files")
#define IDS_EXTRACT_TO QT_TRANSLATE_NOOP("Brellik", "Extract to")
#define IDS_EXTRACT_FILE_TITLE QT_TRANSLATE_NOOP("Brellik", "Extract File")
#define IDS_OPEN_VAULT_TITLE QT_TRANSLATE_NOOP("Brellik", "Open Vault")
#define IDS_FOLDER_FAILED QT_TRANSLATE_NOOP("Brellik", "Failed To select folder")

// The strong format: the new-vault prompt's choice, the password change, the status bar.
#define IDS_STRONG_FORMAT_CHOICE QT_TRANSLATE_NOOP("Brellik", "Strong format (not readable by the Windows program)")
#define IDS_CONVERT_TO_STRONG                                                                                          \
    QT_TRANSLATE_NOOP("Brellik", "Convert to the strong format (not readable by the Windows program)")
#define IDS_OPEN_ANYWAY QT_TRANSLATE_NOOP("Brellik", "Open anyway")
#define IDS_REPLACE_VAULT_KEY                                                                                          \
    QT_TRANSLATE_NOOP("Brellik",                                                                                       \
                      "Also replace the vault key: re-encrypts every file; use it when the old password may be known")
#define IDS_CHANGE_PASSWORD_TITLE QT_TRANSLATE_NOOP("Brellik", "Change Password")
#define IDS_PROMPT_FILE_CHANGE_PASSWORD QT_TRANSLATE_NOOP("Brellik", "Give the vault a new password")
#define IDS_PROMPT_FILE_COMPACT                                                                                        \
    QT_TRANSLATE_NOOP("Brellik", "Write the strong vault anew without the space its earlier saves left")
// The vault as a folder.
#define IDS_PROMPT_FILE_MOUNT QT_TRANSLATE_NOOP("Brellik", "Show the vault as a read-only folder, or end that")
#define IDS_FORMAT_CLASSIC QT_TRANSLATE_NOOP("Brellik", "Classic format")
#define IDS_FORMAT_STRONG QT_TRANSLATE_NOOP("Brellik", "Strong format")
// A command given while another one runs.
#define IDS_COMMAND_RUNNING                                                                                            \
    QT_TRANSLATE_NOOP("Brellik", "Another command is still running. Try again when it has finished.")
