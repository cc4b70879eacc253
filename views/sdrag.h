// The drop check: every finished drag of the drag machinery (vdrag) arrives
// here, is checked and handed to the object layer's copy and move.
#pragma once

// source and destination are WindowHandles (destination 0: the pointer was
// released outside every window of the program); positions are the 1-based
// source positions; *destinationPosition the line under the pointer when
// onLine is 1; copy 1 copies, 0 moves. Shows its own errors.
void Sdd_UserDragCommand(int source, const int* positions, int count, int destination,
                         int* destinationPosition, int onLine, int copy);
