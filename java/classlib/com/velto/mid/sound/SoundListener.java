package com.velto.mid.sound;

/**
 * Receives the state changes of a {@link Sound}.
 */
public interface SoundListener {
    /**
     * Called on the sound's status thread when the sound's state changes.
     *
     * @param sound the sound that was played last
     * @param event {@link Sound#SOUND_ENDED} when the sound ended (played to
     *        its end or stopped), {@link Sound#SOUND_NOT_ALLOWED} when the
     *        phone stopped allowing sounds (a call, a silent profile, the
     *        MIDlet in the background), {@link Sound#SOUND_ALLOWED} when it
     *        allows them again, {@link Sound#SOUND_CLOSED} when the MIDlet ends
     */
    void soundStateChanged(Sound sound, int event);
}
