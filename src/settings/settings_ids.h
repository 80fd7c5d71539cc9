#pragma once
// Ids of the settings dialog's resources and controls, shared by resources/settingsform.rc and
// the code. Plain #defines: the resource compiler reads this file too. They stay clear of the
// main window's ids (window/command_ids.h); both go into korvella.exe.

#define IDD_SETTINGSFORM 200

#define IDC_NAVTREEVIEW1 2000
#define IDC_PANEL1 2001
#define IDC_LABEL22 2002

// Page "general"
#define IDC_SAMEFOLDER 2010
#define IDC_OPENFOLDERBOX 2011
#define IDC_RECURSE 2012
#define IDC_ASKOVERWRITE 2013
#define IDC_CONTINUEONERROR 2014
#define IDC_JOBSLABEL 2015
#define IDC_JOBS 2016
#define IDC_SHELLMENU 2017
#define IDC_MP3COPY 2026

// Page "mp3"
#define IDC_MP3SRATELABEL 2020
#define IDC_MP3SRATE 2021
#define IDC_MP3MODELABEL 2022
#define IDC_MP3MODE 2023
#define IDC_MP3BITRATELABEL 2024
#define IDC_MP3BITRATE 2025

// Page "wav"
#define IDC_WAVSRATELABEL 2030
#define IDC_WAVSRATE 2031
#define IDC_WAVMODELABEL 2032
#define IDC_WAVMODE 2033

// Page "m4a"
#define IDC_M4ASRATELABEL 2050
#define IDC_M4ASRATE 2051
#define IDC_M4AMODELABEL 2052
#define IDC_M4AMODE 2053
#define IDC_M4ABITRATELABEL 2054
#define IDC_M4ABITRATE 2055

// Page "opus"
#define IDC_OPUSSRATELABEL 2060
#define IDC_OPUSSRATETEXT 2061
#define IDC_OPUSMODELABEL 2062
#define IDC_OPUSMODE 2063
#define IDC_OPUSBITRATELABEL 2064
#define IDC_OPUSBITRATE 2065

// Page "flac"
#define IDC_FLACSRATELABEL 2070
#define IDC_FLACSRATE 2071
#define IDC_FLACMODELABEL 2072
#define IDC_FLACMODE 2073
#define IDC_FLACLEVELLABEL 2074
#define IDC_FLACLEVEL 2075
#define IDC_FLACBITSLABEL 2076
#define IDC_FLACBITS 2077

// Page "original audio"
#define IDC_ORIGINALTEXT 2080

// Page "output"
#define IDC_WHENEXISTSLABEL 2110
#define IDC_WHENEXISTS 2111
#define IDC_KEEPTREE 2112
#define IDC_LOUDNESS 2113
#define IDC_LOUDNESSTARGET 2114
#define IDC_LOUDNESSTEXT 2115

// Page "files"
#define IDC_FILETYPESLABEL 2090
#define IDC_FILETYPES 2091
#define IDC_FILETYPESDEFAULTS 2092

// Page "about"
#define IDC_ABOUTICON 2040
#define IDC_PRODUCTNAME 2041
#define IDC_LABEL11 2042
#define IDC_COPYRIGHT1 2043
#define IDC_COPYRIGHT2 2044
#define IDC_WEBSITELABEL 2045
#define IDC_LABEL15 2046
#define IDC_EMAILLABEL 2047
#define IDC_LABEL17 2048

// Page "tags"
#define IDC_TAGS 2100
#define IDC_NAMETAGS 2101
#define IDC_COVER 2102
#define IDC_TAGSTEXT 2103

// Page "mp3", added later
#define IDC_MP3RATENOTE 2027
