<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Tellora</name>
    <message>
        <source>Please restart the program for changes to take effect.</source>
        <translation>Veuillez redémarrer le programme pour que les modifications prennent effet.</translation>
    </message>
</context>
</TS>
