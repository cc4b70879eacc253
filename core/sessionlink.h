// Services of the session layer that core modules use: showing the error
// record (as an error or a warning) and asking a standard question. The core
// is built and tested without the session layer, so the session layer
// installs its functions here at start-up (Ser_InstallSessionServices in
// Sst_Startup); tests install their own.
#pragma once

struct SessionServices {
    void (*displayError)();
    void (*displayWarning)();
    int (*standardDialog)(const char* question, const char* label1, const char* label2, const char* label3);
};

// Installs the services; returns the previous ones.
SessionServices Csv_Install(const SessionServices& services);

// Shows tGlobalError and clears it. Before any service is installed the
// record is written to the trace and cleared.
void Csv_DisplayError();
void Csv_DisplayWarning();
// The 1-based number of the button pressed. Before any service is installed
// the question is traced and the first button is taken.
int Csv_StandardDialog(const char* question, const char* label1, const char* label2, const char* label3);
