// The program's string table: document string, titles and the status-bar prompts.
#pragma once

// Window title, document name, new-file type, filter, extension, file type id and name.
#define IDS_MAINFRAME_DOCSTRING "Brellik\n\nBrellik\nBrellik Files (*.brl)\n.brl\nBrellik.Document\nBrellik vault"
#define IDS_APP_TITLE "Brellik"
#define IDS_FILE_TYPE_ID "Brellik.Document"
#define IDS_VAULT_MIME_TYPE "application/x-brellik-vault"
#define IDS_IDLE_MESSAGE "Ready"

#define IDS_PROMPT_FILE_EXTRACT "& Extract the selected file(s)"
#define IDS_PROMPT_FILE_DELETE "Delete the selected file(s)"
#define IDS_PROMPT_FILE_EXTRACT_ALL "Extract all files"
#define IDS_PROMPT_FILE_NEW "Create a new document"
#define IDS_PROMPT_FILE_OPEN "Open an existing document"
#define IDS_PROMPT_FILE_SAVE "Save the active document"
#define IDS_PROMPT_FILE_SAVE_AS "Save the active document with a new name"
#define IDS_PROMPT_FILE_MRU "Open this document"
#define IDS_PROMPT_APP_ABOUT "Display program information, version number and copyright"
#define IDS_PROMPT_APP_EXIT "Quit the application; prompts to save documents"
#define IDS_PROMPT_HELP_FINDER "List Help topics"
#define IDS_PROMPT_CONTEXT_HELP "Display help for clicked buttons, menus and windows"
#define IDS_PROMPT_VIEW_TOOLBAR "Show or hide the toolbar"
#define IDS_PROMPT_VIEW_STATUS_BAR "Show or hide the status bar"

#define IDS_DELETE_QUESTION "Are You Sure You want to continue?"
#define IDS_EXTRACT_TO_FOLDER "Extract To Folder"
#define IDS_ADD_FOLDER "Add Folder"
#define IDS_ADD_FILES "Add Files"
#define IDS_EXTRACT_TO "Extract to"
#define IDS_EXTRACT_FILE_TITLE "Extract File"
#define IDS_OPEN_VAULT_TITLE "Open Vault"
#define IDS_FOLDER_FAILED "Failed To select folder"

// The strong format: the new-vault prompt's choice, the password change, the status bar.
#define IDS_STRONG_FORMAT_CHOICE "Strong format (not readable by the Windows program)"
#define IDS_CONVERT_TO_STRONG "Convert to the strong format (not readable by the Windows program)"
#define IDS_CHANGE_PASSWORD_TITLE "Change Password"
#define IDS_PROMPT_FILE_CHANGE_PASSWORD "Give the vault a new password"
// The vault as a folder.
#define IDS_PROMPT_FILE_MOUNT "Show the vault as a read-only folder, or end that"
#define IDS_FORMAT_CLASSIC "Classic format"
#define IDS_FORMAT_STRONG "Strong format"
// A command given while another one runs.
#define IDS_COMMAND_RUNNING "Another command is still running. Try again when it has finished."
