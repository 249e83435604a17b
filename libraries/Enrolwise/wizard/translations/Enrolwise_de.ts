<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CPortalWnd</name>
    <message>
        <source>Vesk Setup</source>
        <comment>IDS_CAPTION</comment>
        <translation>Vesk-Einrichtung</translation>
    </message>
    <message>
        <source>Do you want to cancel the wizard?</source>
        <comment>IDS_CANCELQUESTION</comment>
        <translation>Möchten Sie den Assistenten abbrechen?</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>File not found:%1</source>
        <comment>IDS_FILENOTFOUND</comment>
        <translation>Datei nicht gefunden:%1</translation>
    </message>
</context>
</TS>
